#include "ComplexFunctions.h"

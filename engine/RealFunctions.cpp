#include "RealFunctions.h"

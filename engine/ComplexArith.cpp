#include "ComplexArith.h"

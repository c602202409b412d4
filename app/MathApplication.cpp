#include "MathApplication.h"

#include "IntegerText.h"

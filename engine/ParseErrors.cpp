#include "ParseErrors.h"

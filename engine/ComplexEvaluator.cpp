#include "Evaluator.h"

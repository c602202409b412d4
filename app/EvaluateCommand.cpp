#include "EvaluateCommand.h"

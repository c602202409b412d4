// The tree-walking evaluators of both number modes and their Simpson
// integration. An evaluation only reads the tree, allocates nothing and keeps
// no state; guarded faults go to EvalError, which it neither clears nor reads.
// Unguarded faults are left to the floating-point flags (FpFaults.h).
#pragma once

#include <cstdint>

#include "Complex.h"
#include "ExprTree.h"
#include "FpFaults.h"

namespace veltrix {

double EvaluateReal(const TExprNode* tree, double value1, double value2, double value3);
double SimpsonReal(const TExprNode* integrand, std::uint8_t varCode, double a, double b, double n,
                   double value1, double value2, double value3);

TComplex EvaluateComplex(const TExprNode* tree, TComplex value1, TComplex value2, TComplex value3);
TComplex SimpsonComplex(const TExprNode* integrand, std::uint8_t varCode, TComplex a, TComplex b,
                        TComplex n, TComplex value1, TComplex value2, TComplex value3);

// Evaluate the tree once more, testing the flags after every unguarded
// operation, and return the first of the three faults to appear (fpNone when
// none does). Run it after an evaluation left a flag set: evaluation is
// deterministic, so this names the fault that came first. It clears the flags
// first and may leave them set; it changes EvalError as an evaluation does.
TFpFault FirstFaultReal(const TExprNode* tree, double value1, double value2, double value3);
TFpFault FirstFaultComplex(const TExprNode* tree, TComplex value1, TComplex value2, TComplex value3);

}  // namespace veltrix

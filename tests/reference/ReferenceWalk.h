// The reference evaluators: the recursive tree walks of both modes, as the
// engine evaluated before it compiled flat programs. Kept to hold the
// programs to them (the differential test, the fuzz harness) and to measure
// them side by side in the bench. They recurse once per node, so they take
// only trees of modest height; the program evaluators take any.
#pragma once

#include <cstdint>

#include "Complex.h"
#include "ExprTree.h"
#include "FpFaults.h"

namespace veltrix::reference {

double EvaluateReal(const TExprNode* tree, double value1, double value2, double value3);
double SimpsonReal(const TExprNode* integrand, std::uint8_t varCode, double a, double b, double n,
                   double value1, double value2, double value3);

TComplex EvaluateComplex(const TExprNode* tree, TComplex value1, TComplex value2, TComplex value3);
TComplex SimpsonComplex(const TExprNode* integrand, std::uint8_t varCode, TComplex a, TComplex b,
                        TComplex n, TComplex value1, TComplex value2, TComplex value3);

// Evaluate the tree once more, testing the flags after every node, and
// return the first of the three unguarded faults to appear (fpNone when none
// does). It clears the flags first and may leave them set.
TFpFault FirstFaultReal(const TExprNode* tree, double value1, double value2, double value3);
TFpFault FirstFaultComplex(const TExprNode* tree, TComplex value1, TComplex value2, TComplex value3);

}  // namespace veltrix::reference

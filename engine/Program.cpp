/*
 * Keeps a tree's root pointer and an empty flag as the program of either mode, then answers each
 * value or fault query by passing that root to the overload that takes a tree.
 */
#include "Program.h"

#include "Evaluator.h"

namespace veltrix {

TRealProgram CompileReal(const TExprNode* root) {
  TRealProgram program;
  // Only the pointer is stored, so the tree must outlive the program.
  program.Code_.Root = root;
  program.Code_.Empty = root == nullptr;
  return program;
}

TComplexProgram CompileComplex(const TExprNode* root) {
  TComplexProgram program;
  program.Code_.Root = root;
  program.Code_.Empty = root == nullptr;
  return program;
}

double EvaluateReal(TRealProgram& program, double value1, double value2, double value3) {
  if (program.Code_.Empty) return 0;
  // The node pointer as first argument selects the tree overload, so this does not call itself.
  return EvaluateReal(program.Code_.Root, value1, value2, value3);
}

TComplex EvaluateComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                         TComplex value3) {
  if (program.Code_.Empty) return {};
  return EvaluateComplex(program.Code_.Root, value1, value2, value3);
}

TFpFault FirstFaultReal(TRealProgram& program, double value1, double value2, double value3) {
  // With no root nothing is evaluated, so no fault can arise.
  if (program.Code_.Empty) return TFpFault::fpNone;
  return FirstFaultReal(program.Code_.Root, value1, value2, value3);
}

TFpFault FirstFaultComplex(TComplexProgram& program, TComplex value1, TComplex value2,
                           TComplex value3) {
  if (program.Code_.Empty) return TFpFault::fpNone;
  return FirstFaultComplex(program.Code_.Root, value1, value2, value3);
}

}  // namespace veltrix

// The steps of an evaluation that the Evaluate command and every other front
// end over it share: what depends on the number mode, a parse that notices a
// literal beyond the double range, and one evaluation with the fault it left.
// No state of its own; ParseErrors and EvalError are the engine's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Complex.h"
#include "ComplexArith.h"
#include "EvalError.h"
#include "ExprTree.h"
#include "Format.h"
#include "FpFaults.h"
#include "NumberMode.h"
#include "ParseErrors.h"
#include "Parser.h"
#include "Program.h"

namespace veltrix {

// Everything that depends on the number mode, so that a course is written once.
// Machine code costs tens of microseconds to make, a few hundred
// evaluations' worth: a command of fewer repetitions and no integral (a value
// field, a batch line) keeps to the interpreter.
inline constexpr std::int64_t MachineCodeFrom = 1000;

template <typename Pieces>
typename Pieces::TProgram CompileFor(const TExprNode* tree, std::int64_t evaluations) {
  if (evaluations >= MachineCodeFrom) return Pieces::CompileAs(tree, TRunKind::MachineCode);
  typename Pieces::TProgram program = Pieces::CompileAs(tree, TRunKind::Interpreter);
  return program.HoldsIntegral() ? Pieces::CompileAs(tree, TRunKind::MachineCode) : program;
}

struct TRealPieces {
  using TValue = double;
  using TProgram = TRealProgram;
  using TFrame = TRealFrame;
  static constexpr TNumberMode Mode = TNumberMode::nmReal;
  static constexpr const char* ParseTitle = "Parsing errors";
  static constexpr const char* EvalTitle = "Evaluation errors";
  static TValue Zero() { return 0; }
  // A value as a complex one and back: the imaginary part is 0 going in and
  // dropped coming out.
  static TComplex ToComplex(TValue value) { return MakeComplex(value, 0); }
  static TValue FromComplex(TComplex value) { return value.re; }
  static TProgram CompileAs(const TExprNode* tree, TRunKind kind) { return CompileReal(tree, kind); }
  static TProgram Compile(const TExprNode* tree, std::int64_t evaluations = MachineCodeFrom) {
    return CompileFor<TRealPieces>(tree, evaluations);
  }
  static TValue Evaluate(TProgram& program, TValue v1, TValue v2, TValue v3) {
    return EvaluateReal(program, v1, v2, v3);
  }
  static TValue Evaluate(const TProgram& program, TFrame& frame, TValue v1, TValue v2, TValue v3) {
    return EvaluateReal(program, frame, v1, v2, v3);
  }
  static TFpFault FirstFault(TProgram& program, TValue v1, TValue v2, TValue v3) {
    return FirstFaultReal(program, v1, v2, v3);
  }
  static TFpFault FirstFault(const TProgram& program, TFrame& frame, TValue v1, TValue v2,
                             TValue v3) {
    return FirstFaultReal(program, frame, v1, v2, v3);
  }
  static std::string Answer(TValue value, int decimals) { return FormatReal(value, decimals); }
};

struct TComplexPieces {
  using TValue = TComplex;
  using TProgram = TComplexProgram;
  using TFrame = TComplexFrame;
  static constexpr TNumberMode Mode = TNumberMode::nmComplex;
  static constexpr const char* ParseTitle = "Parsing Errors";
  static constexpr const char* EvalTitle = "Evaluation Errors";
  static TValue Zero() { return MakeComplex(0, 0); }
  static TComplex ToComplex(TValue value) { return value; }
  static TValue FromComplex(TComplex value) { return value; }
  static TProgram CompileAs(const TExprNode* tree, TRunKind kind) {
    return CompileComplex(tree, kind);
  }
  static TProgram Compile(const TExprNode* tree, std::int64_t evaluations = MachineCodeFrom) {
    return CompileFor<TComplexPieces>(tree, evaluations);
  }
  static TValue Evaluate(TProgram& program, TValue v1, TValue v2, TValue v3) {
    return EvaluateComplex(program, v1, v2, v3);
  }
  static TValue Evaluate(const TProgram& program, TFrame& frame, TValue v1, TValue v2, TValue v3) {
    return EvaluateComplex(program, frame, v1, v2, v3);
  }
  static TFpFault FirstFault(TProgram& program, TValue v1, TValue v2, TValue v3) {
    return FirstFaultComplex(program, v1, v2, v3);
  }
  static TFpFault FirstFault(const TProgram& program, TFrame& frame, TValue v1, TValue v2,
                             TValue v3) {
    return FirstFaultComplex(program, frame, v1, v2, v3);
  }
  static std::string Answer(TValue value, int decimals) { return FormatComplex(value, decimals); }
};

template <typename Pieces>
using TValues = std::array<typename Pieces::TValue, 3>;

template <typename Pieces>
TValues<Pieces> ZeroValues() {
  return {Pieces::Zero(), Pieces::Zero(), Pieces::Zero()};
}

struct TCheckedParse {
  TExprTree Tree;
  TFpFault Fault = TFpFault::fpNone;  // a literal beyond the double range
};

// A literal beyond the double range overflows while it is read; the caller
// ends on that fault before any message of the parse is looked at.
inline TCheckedParse ParseChecked(TNumberMode mode, std::string_view text,
                                  std::string_view letters) {
  ClearFpFaults();
  TCheckedParse parse{ParseExpression(mode, text, letters)};
  parse.Fault = RaisedFpFault();
  return parse;
}

// The fault an evaluation left on the flags, named by re-evaluating with
// checks; the guess from the flags stands if the re-evaluation finds none.
// With a frame the program may be shared with other threads; without one it
// evaluates on its own frame.
template <typename Pieces, typename TProgramArg, typename... TFrameArg>
TFpFault EvaluationFault(TProgramArg& program, const TValues<Pieces>& v, TFrameArg&... frame) {
  const TFpFault raised = RaisedFpFault();
  if (raised == TFpFault::fpNone) return raised;
  const TFpFault first = Pieces::FirstFault(program, frame..., v[0], v[1], v[2]);
  return first == TFpFault::fpNone ? raised : first;
}

// One evaluation of a tree compiled by Pieces::Compile, done before any
// clock is read: the timed repetitions only evaluate. An empty tree has no
// value of its own; it counts as the zero value.
template <typename Pieces, typename TProgramArg, typename... TFrameArg>
typename Pieces::TValue EvaluateTree(TProgramArg& program, const TValues<Pieces>& v,
                                     TFrameArg&... frame) {
  if (program.Empty()) return Pieces::Zero();
  const auto value = Pieces::Evaluate(program, frame..., v[0], v[1], v[2]);
  KeepValue(value);
  return value;
}

// A constant expression (a value field, a sweep bound, a session value) read
// as the Evaluate command reads its value fields: parsed without variable
// letters and evaluated once with the zero values. At most one of Fault (a
// literal beyond the range, or a fault of the evaluation when Evaluated),
// ParseFailed and Cancelled is set; EvalRaised tells whether the evaluation
// raised EvalError, which it clears first and leaves as the evaluation left
// it.
template <typename Pieces>
struct TConstantRead {
  typename Pieces::TValue Value = Pieces::Zero();
  TFpFault Fault = TFpFault::fpNone;
  bool ParseFailed = false;
  bool Cancelled = false;
  bool Evaluated = false;
  bool EvalRaised = false;
};

// cancelled() is asked once the evaluation is done: a cancelled one is not
// evaluated again to name its fault.
template <typename Pieces, typename TCancelled>
TConstantRead<Pieces> ReadConstant(std::string_view text, TCancelled cancelled) {
  TConstantRead<Pieces> read;
  const TCheckedParse parse = ParseChecked(Pieces::Mode, text, "");
  if (parse.Fault != TFpFault::fpNone) {
    read.Fault = parse.Fault;
    return read;
  }
  if (ParseErrors.HasErrors) {
    read.ParseFailed = true;
    return read;
  }
  const TValues<Pieces> zeros = ZeroValues<Pieces>();
  typename Pieces::TProgram program = Pieces::Compile(parse.Tree.Root, 1);
  EvalError.Flag = false;
  ClearFpFaults();
  read.Value = EvaluateTree<Pieces>(program, zeros);
  read.Evaluated = true;
  if (cancelled()) {
    read.Cancelled = true;
    return read;
  }
  read.Fault = EvaluationFault<Pieces>(program, zeros);
  read.EvalRaised = EvalError.Flag;
  return read;
}

template <typename Pieces>
TConstantRead<Pieces> ReadConstant(std::string_view text) {
  return ReadConstant<Pieces>(text, [] { return false; });
}

}  // namespace veltrix

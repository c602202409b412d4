#include "EvalError.h"

namespace veltrix {

const std::array<const char*, ecCodeCount> EvalErrorMessages = {
    "Too big number",          // exp(30)
    "Too small number",        // raised by no operation
    "Too big Numerator",       // (2e10)/(1e-3*i), complex
    "Too big Denominator",     // 1/(2e10*i), complex
    "Division by zero",        // 1/0
    "Too small denominator",   // 1/1e-11
    "Overflow (Ln)",           // ln(-1)
    "Overflow (Log 10)",       // log(0), complex
    "Overflow (Log x)",        // logx(1, 8), complex
    "Overflow (Tan)",          // tan(12*i), complex
    "Complex Argument",        // int(2.5+i)
    "Non Integer Argument",    // simpson(x, 0, 1, 2.5, x)
    "Argument bigger than 1",  // asin(2)
    "Argument smaller than 1", // acosh(0.5)
    "Negative Argument",       // sqrt(-1)
    "Infinite Result",         // ln(0)
    "Negative Power",          // (-2)^0.5
    "Invalid Base : b=1",      // logx(8, 1)
    "Invalid Base : b<=0",     // logx(8, -2)
};

void RaiseEvalError(TEvalErrorCode code) {
  EvalError.Flag = true;
  EvalError.Message = EvalErrorMessages[code];
}

}  // namespace veltrix

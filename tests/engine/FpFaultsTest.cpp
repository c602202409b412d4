#include "FpFaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <ostream>

#include "Numeric.h"

namespace veltrix {
namespace {

// Operands the compiler cannot fold away.
volatile double One = 1, Zero = 0, Big = 1e308, Tiny = 1e-308, Three = 3, Minus = -1;
volatile TExtended OneX = 1, ZeroX = 0, BigX = 1e308L;

// A real operation and the fault it leaves, seen through the flag interface.
struct TOperationCase {
  const char* what;
  std::function<void()> operation;
  TFpFault fault;
};

void PrintTo(const TOperationCase& c, std::ostream* os) { *os << c.what; }

#define OPERATION(expr) #expr, [] { const auto value = (expr); KeepValue(value); }

class FpFaultOfOperation : public ::testing::TestWithParam<TOperationCase> {};

TEST_P(FpFaultOfOperation, IsReadAfterTheValueIsComputed) {
  ClearFpFaults();
  ASSERT_EQ(RaisedFpFault(), TFpFault::fpNone);
  EXPECT_FALSE(AnyFpFaultFlag());
  GetParam().operation();
  EXPECT_EQ(RaisedFpFault(), GetParam().fault);
  EXPECT_EQ(AnyFpFaultFlag(), GetParam().fault != TFpFault::fpNone);
  ClearFpFaults();
  EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone);
  EXPECT_FALSE(AnyFpFaultFlag());
}

// Double operations set the SSE flags, extended ones the x87 flags; both are read
// and cleared. Underflow and inexact results count as no fault.
INSTANTIATE_TEST_SUITE_P(Operations, FpFaultOfOperation, ::testing::Values(
    TOperationCase{OPERATION(One / Zero), TFpFault::fpDivisionByZero},
    TOperationCase{OPERATION(Zero / Zero), TFpFault::fpInvalid},
    TOperationCase{OPERATION(std::sqrt(Minus)), TFpFault::fpInvalid},
    TOperationCase{OPERATION(Big * 10), TFpFault::fpOverflow},
    TOperationCase{OPERATION(OneX / ZeroX), TFpFault::fpDivisionByZero},
    TOperationCase{OPERATION(ZeroX / ZeroX), TFpFault::fpInvalid},
    // Within the extended range, beyond the double range: the rounding overflows.
    TOperationCase{OPERATION(static_cast<double>(BigX * 10)), TFpFault::fpOverflow},
    TOperationCase{OPERATION(BigX * 10), TFpFault::fpNone},
    TOperationCase{OPERATION(Tiny * Tiny), TFpFault::fpNone},
    TOperationCase{OPERATION(One / Three), TFpFault::fpNone}));

struct TPriorityCase {
  std::initializer_list<TFpFault> raised;
  TFpFault reported;
};

TEST(FpFaults, RaisingSetsTheFlagTheOperationWouldHave) {
  const TPriorityCase cases[] = {
      {{}, TFpFault::fpNone},
      {{TFpFault::fpNone}, TFpFault::fpNone},
      {{TFpFault::fpDivisionByZero}, TFpFault::fpDivisionByZero},
      {{TFpFault::fpInvalid}, TFpFault::fpInvalid},
      {{TFpFault::fpOverflow}, TFpFault::fpOverflow},
      // Several flags: division by zero, then overflow, then invalid.
      {{TFpFault::fpInvalid, TFpFault::fpOverflow}, TFpFault::fpOverflow},
      {{TFpFault::fpOverflow, TFpFault::fpDivisionByZero}, TFpFault::fpDivisionByZero},
      {{TFpFault::fpInvalid, TFpFault::fpDivisionByZero}, TFpFault::fpDivisionByZero},
      {{TFpFault::fpInvalid, TFpFault::fpOverflow, TFpFault::fpDivisionByZero},
       TFpFault::fpDivisionByZero},
  };
  for (const TPriorityCase& c : cases) {
    ClearFpFaults();
    for (const TFpFault fault : c.raised) RaiseFpFault(fault);
    EXPECT_EQ(RaisedFpFault(), c.reported) << FpFaultMessage(c.reported);
  }
  ClearFpFaults();
  EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone);
}

TEST(FpFaults, EachFaultHasTheStandardMessage) {
  EXPECT_STREQ(FpFaultMessage(TFpFault::fpDivisionByZero), "Floating point division by zero");
  EXPECT_STREQ(FpFaultMessage(TFpFault::fpInvalid), "Invalid floating point operation");
  EXPECT_STREQ(FpFaultMessage(TFpFault::fpOverflow), "Floating point overflow");
  EXPECT_STREQ(FpFaultMessage(TFpFault::fpNone), "");
}

}  // namespace
}  // namespace veltrix

/*
 * Calls the complex functions directly and compares both parts of the result, the message left in
 * EvalError and the floating-point fault state with fixed expectations. The cases sit in tables,
 * one for functions of one argument and one for functions of two; a fixture for each passes its
 * cases to Check, which compares the parts through ExpectPart. EvalError outlives a call, so the
 * channels are reset before a case runs, and Check must come straight after the call it judges.
 * The tests at the end leave the tables to look at what a single call cannot show: how messages
 * carry over a sequence of calls, and the sign of a zero.
 */
#include "ComplexFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "EvalError.h"
#include "EvaluationSupport.h"
#include "FpFaults.h"

namespace veltrix {
namespace {

// Not exactly pi/2, so its cosine is about 6e-17 instead of 0. The pole cases therefore reach the
// tolerance tests with a tiny denominator, not with a true zero.
constexpr double HalfPiDouble = 1.5707963267948966;  // the double nearest pi/2
// An absolute bound, meant for results of about unit size. Neighbouring doubles near 1024 already
// lie 2.3e-13 apart, so cases with large results carry a wider bound of their own.
constexpr double Eps = 1e-14;
// The neighbour of 1e-10 on the side of zero. Paired with 1e-10 itself it pins the edge of the
// tolerance: ln faults on this value and accepts the next double.
const double BelowTolerance = std::nextafter(1e-10, 0.0);

// The texts are compared character by character, so a message reworded in the functions has to be
// reworded here as well.
constexpr const char* TooBig = "Too big number";
constexpr const char* LnOverflow = "Overflow (Ln)";
constexpr const char* Log10Overflow = "Overflow (Log 10)";
constexpr const char* LogXOverflow = "Overflow (Log x)";
constexpr const char* TanOverflow = "Overflow (Tan)";
constexpr const char* DivZero = "Division by zero";
constexpr const char* SmallDen = "Too small denominator";

// One call of a function and what it must give: eps 0 asks for the exact
// double; message nullptr asks for a clear channel.
struct FnCase {
  // Printed for a failing case through PrintTo; the suites give no name generator, so the test
  // name itself holds only an index.
  const char* label;
  TComplex (*f)(TComplex);
  TComplex z;
  TComplex want;
  // One bound serves both parts, so it has to suit the larger of the two.
  double eps;
  const char* message;
};

// The two-argument counterpart of FnCase, with the same meaning of eps and message. The operands
// go to the function as a, then b, which matters for ComplexLogX and ComplexPower: both take the
// base as a.
struct Fn2Case {
  const char* label;
  TComplex (*f)(TComplex, TComplex);
  TComplex a, b;
  TComplex want;
  double eps;
  const char* message;
};

// Compares one part. The exact branch uses ==, which holds for 0.0 against -0.0, so no table case
// can tell the two zeros apart; a NaN result fails in either branch.
void ExpectPart(double got, double want, double eps, const char* part) {
  if (eps == 0) {
    EXPECT_EQ(got, want) << part;
  } else {
    EXPECT_NEAR(got, want, eps) << part;
  }
}

// The fault state is read before the parts are compared, so that it reflects the function under
// test and not the arithmetic of the assertions.
void Check(TComplex got, TComplex want, double eps, const char* message) {
  KeepValue(got);
  // Holds for the faulting cases too: a division by zero or an excessive exponent has to be caught
  // by the function's own guards and reported as a message, without raising a floating-point
  // fault.
  EXPECT_EQ(RaisedFpFault(), TFpFault::fpNone) << FpFaultMessage(RaisedFpFault());
  ExpectPart(got.re, want.re, eps, "real part");
  ExpectPart(got.im, want.im, eps, "imaginary part");
  // Without a message the flag must be clear, so a correct value with a stray message still fails.
  // With one, flag and text are both checked, since either could be set without the other.
  if (message) {
    EXPECT_TRUE(EvalError.Flag);
    EXPECT_STREQ(EvalError.Message, message);
  } else {
    EXPECT_FALSE(EvalError.Flag) << EvalError.Message;
  }
}

// GoogleTest finds these overloads by the namespace of the argument, so they must stay in the same
// namespace as the case types. Without them it would print the raw bytes of the struct.
void PrintTo(const FnCase& c, std::ostream* os) { *os << c.label; }
void PrintTo(const Fn2Case& c, std::ostream* os) { *os << c.label; }

// The reset before each case is essential: a faultless call leaves an earlier message standing, so
// the next case expecting a clear channel would fail after any faulting one.
class ComplexFunctionTest : public ::testing::TestWithParam<FnCase> {
 protected:
  void SetUp() override { ResetChannels(); }
};

// The function runs while the arguments of Check are evaluated, so nothing else touches the
// channels between the call and the checks.
TEST_P(ComplexFunctionTest, GivesTheValueAndTheLastMessage) {
  const FnCase& c = GetParam();
  Check(c.f(c.z), c.want, c.eps, c.message);
}

// A second fixture is needed because TestWithParam is bound to a single parameter type.
class ComplexFunction2Test : public ::testing::TestWithParam<Fn2Case> {
 protected:
  void SetUp() override { ResetChannels(); }
};

TEST_P(ComplexFunction2Test, GivesTheValueAndTheLastMessage) {
  const Fn2Case& c = GetParam();
  Check(c.f(c.a, c.b), c.want, c.eps, c.message);
}

// The root has a real part of at least zero and takes the sign of its imaginary part from z. For
// -3-4i the modulus is 5, giving sqrt((5-3)/2) = 1 and -sqrt((5+3)/2) = -2. An imaginary part of
// -1e-300 is enough to turn the root of -4 to -2i, while -0.0 is not.
INSTANTIATE_TEST_SUITE_P(
    Sqrt, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"Positive", ComplexSqrt, {4, 0}, {2, 0}, 0, nullptr},
        FnCase{"Zero", ComplexSqrt, {0, 0}, {0, 0}, 0, nullptr},
        // Both zeros of the negative real axis give the positive imaginary root.
        FnCase{"NegativeAxis", ComplexSqrt, {-4, 0}, {0, 2}, 0, nullptr},
        FnCase{"NegativeAxisNegativeZero", ComplexSqrt, {-4, -0.0}, {0, 2}, 0, nullptr},
        FnCase{"BelowNegativeAxis", ComplexSqrt, {-4, -1e-300}, {0, -2}, Eps, nullptr},
        FnCase{"Imaginary", ComplexSqrt, {0, 2}, {1, 1}, Eps, nullptr},
        FnCase{"NegativeImaginary", ComplexSqrt, {0, -2}, {1, -1}, Eps, nullptr},
        FnCase{"ThirdQuadrant", ComplexSqrt, {-3, -4}, {1, -2}, Eps, nullptr},
        // The modulus stays extended: rounded first, the real part ends in ...047.
        FnCase{"ExtendedModulus", ComplexSqrt, {-6.1928578200088138, 1.9398150076821903},
               {0.38516278072203058, 2.5181755672832544}, 0, nullptr}));

// The upper limit is tested from just below: 23.0258509299 falls short of ln(1e10) by about 4e-11,
// so the result is 1e10 less about 0.4. Doubles there are 1.9e-6 apart, hence the bound of 1e-3.
// An exponent of -30 is refused as well, with the same message and a zero result, although
// exp(-30) is an ordinary double.
INSTANTIATE_TEST_SUITE_P(
    Exp, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"Zero", ComplexExp, {0, 0}, {1, 0}, 0, nullptr},
        FnCase{"General", ComplexExp, {1, 2}, {-1.1312043837568135, 2.4717266720048188}, Eps,
               nullptr},
        FnCase{"JustInRange", ComplexExp, {23.0258509299, 0}, {9999999999.5954, 0}, 1e-3, nullptr},
        FnCase{"AboveRange", ComplexExp, {30, 0}, {0, 0}, 0, TooBig},
        FnCase{"BelowRange", ComplexExp, {-30, 1}, {0, 0}, 0, TooBig}));

// In the stored modulus cases the imaginary part adds about im^2 / (2 re) to the modulus. For
// 1.26e-18 that is 7.9e-27, more than half the 1.3e-26 between doubles there, so the sum rounds up
// to 1e-10 and passes; for 1.1e-18 it is 6.1e-27, less than half, so it rounds back down and
// faults. On the negative axis the angle is +pi, which the common logarithm scales to pi / ln 10 =
// 1.364.
INSTANTIATE_TEST_SUITE_P(
    Logarithms, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"LnGeneral", ComplexLn, {3, 4}, {1.6094379124341003, 0.9272952180016122}, Eps,
               nullptr},
        FnCase{"LnNegativeAxis", ComplexLn, {-1, 0}, {0, PiD}, Eps, nullptr},
        // Zero raises "Overflow (Ln)" here, not "Infinite Result".
        FnCase{"LnZero", ComplexLn, {0, 0}, {0, 0}, 0, LnOverflow},
        FnCase{"LnInsideTolerance", ComplexLn, {0, BelowTolerance}, {0, 0}, 0, LnOverflow},
        // The modulus is stored before the test: an extended modulus just inside the
        // tolerance that rounds to the double 1e-10 passes. The abscissa itself lies
        // inside the tolerance, so the angle is pi/2.
        FnCase{"LnStoredModulusPasses", ComplexLn, {BelowTolerance, 1.26e-18},
               {-23.025850929940457, 1.5707963267948966}, 0, nullptr},
        FnCase{"LnStoredModulusInside", ComplexLn, {BelowTolerance, 1.1e-18}, {0, 0}, 0,
               LnOverflow},
        FnCase{"LnAtTenToMinus10", ComplexLn, {1e-10, 0}, {-23.025850929940457, 0}, Eps,
               nullptr},
        FnCase{"Log10Hundred", ComplexLog10, {100, 0}, {2, 0}, 0, nullptr},
        // ln 10 in full precision: the real common logarithm's factor is off by 5e-12 here.
        FnCase{"Log10Thousand", ComplexLog10, {1000, 0}, {3, 0}, 1e-15, nullptr},
        FnCase{"Log10NegativeAxis", ComplexLog10, {-10, 0}, {1, 1.3643763538418412}, Eps,
               nullptr},
        FnCase{"Log10Zero", ComplexLog10, {0, 0}, {0, 0}, 0, Log10Overflow},
        FnCase{"Log10InsideTolerance", ComplexLog10, {-1e-11, 0}, {0, 0}, 0, Log10Overflow}));

// For z = a + bi the denominator D of the tangent is exp(2b) + exp(-2b) + 2 cos 2a. Beside the
// pole, b = 1e-6 makes D about 4e-12; the plain quotient would be near 1e6 i, but the pole branch
// gives 1e10 and the bare sign of b. Just below the upper limit the imaginary part is (1e10 - 0.9)
// / (1e10 - 2.9), about 1 + 2e-10, hence the bound of 1e-9. With the exponentials at 0, a = pi/8
// gives sin(pi/4) / cos(pi/4) = 1, and a = pi/4 makes D vanish, which leads to the pole branch.
INSTANTIATE_TEST_SUITE_P(
    Trigonometric, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"SinGeneral", ComplexSin, {1, 1}, {1.2984575814159773, 0.6349639147847361}, Eps,
               nullptr},
        FnCase{"SinImaginary", ComplexSin, {0, 1}, {0, 1.1752011936438014}, Eps, nullptr},
        FnCase{"SinOutOfRange", ComplexSin, {1, 30}, {0, 0}, 0, TooBig},
        FnCase{"CosGeneral", ComplexCos, {1, 1}, {0.8337300251311491, -0.9888977057628651}, Eps,
               nullptr},
        FnCase{"CosZero", ComplexCos, {0, 0}, {1, 0}, 0, nullptr},
        FnCase{"CosOutOfRange", ComplexCos, {0, -30}, {0, 0}, 0, TooBig},
        FnCase{"TanGeneral", ComplexTan, {1, 1}, {0.2717525853195118, 1.0839233273386946}, Eps,
               nullptr},
        // D is stored before it divides: an extended D gives ...027 here.
        FnCase{"TanStoredDenominator", ComplexTan, {-0.74328741928408881, 0.52578585979201531},
               {-0.58965731935715016, 0.7434682917068941}, 0, nullptr},
        FnCase{"TanQuarterPi", ComplexTan, {PiD / 4, 0}, {1, 0}, Eps, nullptr},
        FnCase{"TanImaginary", ComplexTan, {0, 1}, {0, 0.7615941559557649}, Eps, nullptr},
        // Pole branch: the real part clamped to 1e10, the imaginary part only a sign.
        FnCase{"TanPole", ComplexTan, {HalfPiDouble, 0}, {1e10, 0}, 0, nullptr},
        FnCase{"TanPoleNegative", ComplexTan, {-HalfPiDouble, 0}, {-1e10, 0}, 0, nullptr},
        FnCase{"TanPoleAbove", ComplexTan, {HalfPiDouble, 1e-6}, {1e10, 1}, 0, nullptr},
        FnCase{"TanPoleBelow", ComplexTan, {HalfPiDouble, -1e-6}, {1e10, -1}, 0, nullptr},
        // exp(2b) = 1e10 - 0.9 and 2 cos 0 = 2 bring D to 1e10; 2 cos pi = -2 keeps it below.
        FnCase{"TanDenominatorTooBig", ComplexTan, {0, 11.512925464925}, {0, 0}, 0, TanOverflow},
        FnCase{"TanDenominatorJustBelow", ComplexTan, {HalfPiDouble, 11.512925464925}, {0, 1},
               1e-9, nullptr},
        // 2b out of the exponential's range: the exponentials count as 0 and D is 2.
        FnCase{"TanOutOfRange", ComplexTan, {0, 12}, {0, 0}, 0, TooBig},
        FnCase{"TanOutOfRangeOffPole", ComplexTan, {PiD / 8, 12}, {1, 0}, Eps, TooBig},
        FnCase{"TanOutOfRangeOnPole", ComplexTan, {PiD / 4, 12}, {1e10, 0}, 0, TooBig}));

// Here the real part feeds the exponentials, so it is the one that goes out of range, where sine
// and cosine have the imaginary part. For tanh at 30 both sinh and cosh come back as zero, and the
// quotient reports a zero denominator; at the pole the denominator is tiny but not zero and gets a
// different message.
INSTANTIATE_TEST_SUITE_P(
    Hyperbolic, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"SinhReal", ComplexSinh, {1, 0}, {1.1752011936438014, 0}, Eps, nullptr},
        FnCase{"SinhImaginary", ComplexSinh, {0, 1}, {0, 0.8414709848078965}, Eps, nullptr},
        FnCase{"SinhOutOfRange", ComplexSinh, {30, 1}, {0, 0}, 0, TooBig},
        FnCase{"CoshReal", ComplexCosh, {1, 0}, {1.5430806348152437, 0}, Eps, nullptr},
        FnCase{"CoshImaginary", ComplexCosh, {0, 1}, {0.5403023058681398, 0}, Eps, nullptr},
        FnCase{"CoshOutOfRange", ComplexCosh, {-30, 0}, {0, 0}, 0, TooBig},
        FnCase{"TanhReal", ComplexTanh, {1, 0}, {0.7615941559557649, 0}, Eps, nullptr},
        // The division comes last, so its message replaces the exponentials' "Too big number".
        FnCase{"TanhOutOfRange", ComplexTanh, {30, 0}, {0, 0}, 0, DivZero},
        // cosh(i pi/2) is cos(pi/2), about 6e-17: inside the tolerance, not zero.
        FnCase{"TanhPole", ComplexTanh, {0, HalfPiDouble}, {0, 0}, 0, SmallDen}));

// Several values check each other: the arc cosine of 0.3+0.4i is pi/2 minus its arc sine, and
// artanh 2 is half of ln(3/(-1)), that is 0.5493 + i pi/2. For arcosh at -2+i the principal root
// of z^2 - 1 = 2-4i is about 1.80-1.11i, so the logarithm is taken of -0.20-0.11i and its real
// part is negative. The customary principal value has both signs reversed, so another formula for
// arcosh would fail here.
INSTANTIATE_TEST_SUITE_P(
    Inverse, ComplexFunctionTest,
    ::testing::Values(
        FnCase{"ArcSinGeneral", ComplexArcSin, {0.3, 0.4}, {0.28062956229180586, 0.4051123371780309},
               Eps, nullptr},
        FnCase{"ArcSinHalf", ComplexArcSin, {0.5, 0}, {PiD / 6, 0}, Eps, nullptr},
        // Real arguments above 1 have a negative imaginary part, below -1 a positive one.
        FnCase{"ArcSinAboveOne", ComplexArcSin, {2, 0}, {PiD / 2, -1.3169578969248166}, Eps,
               nullptr},
        FnCase{"ArcSinBelowMinusOne", ComplexArcSin, {-2, 0}, {-PiD / 2, 1.3169578969248166},
               Eps, nullptr},
        FnCase{"ArcSinOne", ComplexArcSin, {1, 0}, {PiD / 2, 0}, Eps, nullptr},
        FnCase{"ArcCosGeneral", ComplexArcCos, {0.3, 0.4}, {1.2901667645030908, -0.4051123371780309},
               Eps, nullptr},
        FnCase{"ArcCosZero", ComplexArcCos, {0, 0}, {PiD / 2, 0}, Eps, nullptr},
        FnCase{"ArcCosAboveOne", ComplexArcCos, {2, 0}, {0, 1.3169578969248166}, Eps, nullptr},
        FnCase{"ArcCosMinusOne", ComplexArcCos, {-1, 0}, {PiD, 0}, Eps, nullptr},
        FnCase{"ArcTanOne", ComplexArcTan, {1, 0}, {PiD / 4, 0}, Eps, nullptr},
        FnCase{"ArcTanGeneral", ComplexArcTan, {-2, 1}, {-1.1780972450961724, 0.17328679513998632},
               Eps, nullptr},
        // The division raises first; the logarithm of its zero result then leaves its own message.
        FnCase{"ArcTanI", ComplexArcTan, {0, 1}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcTanNearI", ComplexArcTan, {0, 1 + 1e-11}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcTanTooBigNumerator", ComplexArcTan, {2e10, 0}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcTanMinusI", ComplexArcTan, {0, -1}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcSinhOne", ComplexArcSinh, {1, 0}, {0.881373587019543, 0}, Eps, nullptr},
        FnCase{"ArcSinhI", ComplexArcSinh, {0, 1}, {0, PiD / 2}, Eps, nullptr},
        FnCase{"ArcSinhGeneral", ComplexArcSinh, {-2, 1}, {-1.5285709194809982, 0.4270785863924761},
               Eps, nullptr},
        FnCase{"ArcCoshTwo", ComplexArcCosh, {2, 0}, {1.3169578969248166, 0}, Eps, nullptr},
        FnCase{"ArcCoshOne", ComplexArcCosh, {1, 0}, {0, 0}, 0, nullptr},
        FnCase{"ArcCoshZero", ComplexArcCosh, {0, 0}, {0, PiD / 2}, Eps, nullptr},
        // The composition's own branch: ln(z + sqrt(z^2 - 1)) with the principal root.
        FnCase{"ArcCoshLeftHalfPlane", ComplexArcCosh, {-2, 1},
               {-1.4693517443681852, -2.6342363503726487}, Eps, nullptr},
        FnCase{"ArcTanhHalf", ComplexArcTanh, {0.5, 0}, {0.5493061443340548, 0}, Eps, nullptr},
        FnCase{"ArcTanhGeneral", ComplexArcTanh, {0.3, 0.4}, {0.2614921387956719, 0.4088225229163512},
               Eps, nullptr},
        FnCase{"ArcTanhAboveOne", ComplexArcTanh, {2, 0}, {0.5493061443340548, PiD / 2}, Eps,
               nullptr},
        FnCase{"ArcTanhOne", ComplexArcTanh, {1, 0}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcTanhMinusOne", ComplexArcTanh, {-1, 0}, {0, 0}, 0, LnOverflow},
        FnCase{"ArcTanhNearOne", ComplexArcTanh, {1, 1e-11}, {0, 0}, 0, LnOverflow}));

// The base must be real within the tolerance, above it, and not within it of 1; a number of zero
// is refused too, and all these faults share one message and a zero result. The number may be
// negative: for -8 to base 2 the quotient is (ln 8 + i pi) / ln 2 = 3 + 4.53i.
INSTANTIATE_TEST_SUITE_P(
    LogX, ComplexFunction2Test,
    ::testing::Values(
        // The base comes first.
        Fn2Case{"EightBaseTwo", ComplexLogX, {2, 0}, {8, 0}, {3, 0}, Eps, nullptr},
        Fn2Case{"NegativeNumber", ComplexLogX, {2, 0}, {-8, 0}, {3, 4.532360141827194}, Eps,
                nullptr},
        Fn2Case{"BaseTenToMinus10", ComplexLogX, {1e-10, 0}, {8, 0}, {-0.09030899869919434, 0},
                Eps, nullptr},
        // An imaginary part of the base inside the tolerance is ignored.
        Fn2Case{"BaseNearlyReal", ComplexLogX, {2, 1e-11}, {8, 0}, {3, 0}, Eps, nullptr},
        Fn2Case{"ComplexBase", ComplexLogX, {2, 0.5}, {8, 0}, {0, 0}, 0, LogXOverflow},
        Fn2Case{"BaseImagAtTenToMinus10", ComplexLogX, {2, -1e-10}, {8, 0}, {0, 0}, 0,
                LogXOverflow},
        Fn2Case{"BaseOne", ComplexLogX, {1, 0}, {8, 0}, {0, 0}, 0, LogXOverflow},
        Fn2Case{"BaseNearOne", ComplexLogX, {1 + 1e-11, 0}, {8, 0}, {0, 0}, 0, LogXOverflow},
        Fn2Case{"BaseNegative", ComplexLogX, {-2, 0}, {8, 0}, {0, 0}, 0, LogXOverflow},
        Fn2Case{"BaseInsideTolerance", ComplexLogX, {BelowTolerance, 0}, {8, 0}, {0, 0}, 0,
                LogXOverflow},
        Fn2Case{"NumberZero", ComplexLogX, {2, 0}, {0, 0}, {0, 0}, 0, LogXOverflow},
        Fn2Case{"BothFaulty", ComplexLogX, {1, 0}, {0, 0}, {0, 0}, 0, LogXOverflow}));

// Apart from the zero base, the power is exp(b ln a) on the principal branch. For -8 and 1/3 the
// exponent is ln 2 + i pi/3, which gives 1 + 1.732i and not the real root -2. Ten to the tenth
// needs exp(10 ln 10), already outside the exponential's range, so 1e10 itself is not reached.
INSTANTIATE_TEST_SUITE_P(
    Power, ComplexFunction2Test,
    ::testing::Values(
        // A zero base gives zero whatever the exponent, 0^0 included, with no fault.
        Fn2Case{"ZeroToZero", ComplexPower, {0, 0}, {0, 0}, {0, 0}, 0, nullptr},
        Fn2Case{"ZeroToMinusOne", ComplexPower, {0, 0}, {-1, 0}, {0, 0}, 0, nullptr},
        Fn2Case{"NegativeZeroBase", ComplexPower, {-0.0, -0.0}, {2, 0}, {0, 0}, 0, nullptr},
        // A tiny base: its logarithm faults to zero, and exp(0) is 1.
        Fn2Case{"TinyBase", ComplexPower, {1e-11, 0}, {2, 0}, {1, 0}, 0, LnOverflow},
        Fn2Case{"CubeRootOfMinusEight", ComplexPower, {-8, 0}, {1.0 / 3, 0},
                {1, 1.7320508075688772}, Eps, nullptr},
        Fn2Case{"BaseFirst", ComplexPower, {2, 0}, {10, 0}, {1024, 0}, 1e-11, nullptr},
        Fn2Case{"ISquared", ComplexPower, {0, 1}, {2, 0}, {-1, 0}, Eps, nullptr},
        Fn2Case{"IToTheI", ComplexPower, {0, 1}, {0, 1}, {0.20787957635076193, 0}, Eps, nullptr},
        Fn2Case{"TooBig", ComplexPower, {10, 0}, {10, 0}, {0, 0}, 0, TooBig}));

// A message stays until the channels are reset or another fault replaces it; success does not
// clear it. Callers that evaluate a whole expression can thus still see a fault from an earlier
// step.
TEST(ComplexFunctionsMessages, AFaultlessCallKeepsAnEarlierMessage) {
  ResetChannels();
  // Called only for the message it leaves; the result is dropped.
  ComplexLn({0, 0});
  const TComplex r = ComplexArcTan({1, 0});
  EXPECT_NEAR(r.re, PiD / 4, Eps);
  EXPECT_TRUE(EvalError.Flag);
  EXPECT_STREQ(EvalError.Message, LnOverflow);
}

// There is deliberately no reset between the calls: each fault has to overwrite the message of the
// one before, so the last one is what remains.
TEST(ComplexFunctionsMessages, EveryFaultingStepReplacesTheMessage) {
  ResetChannels();
  ComplexLog10({0, 0});
  // The value is plain zero here, so only the message tells that the exponentials were out of
  // range.
  ComplexTan({0, 12});
  EXPECT_STREQ(EvalError.Message, TooBig);
  ComplexLogX({1, 0}, {8, 0});
  EXPECT_STREQ(EvalError.Message, LogXOverflow);
}

// Complements the square root table, whose exact comparison would accept a real part of -0.0.
TEST(ComplexFunctionsSigns, NegativeAxisRootsAreExactlyImaginary) {
  // Both zeros are tried as the imaginary part, because a root that followed the sign bit would
  // give -3i for the second.
  for (const double zero : {0.0, -0.0}) {
    ResetChannels();
    const TComplex s = ComplexSqrt({-9, zero});
    EXPECT_EQ(s.re, 0);
    // Needed beside the equality above, which -0.0 would also satisfy.
    EXPECT_FALSE(std::signbit(s.re));
    EXPECT_EQ(s.im, 3);
  }
}

}  // namespace
}  // namespace veltrix

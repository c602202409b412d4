// What an embedding program relies on: one expression evaluated from many
// threads at once gives every thread the answers of a lone call; a call
// hands back the caller's floating-point environment as it was and computes
// as in the default one whatever the caller set; a stop ends a long run in
// time. Through the installed headers only.
#include <veltrix/veltrix.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using veltrix::Expression;
using veltrix::Mode;

bool Same(const vx_result& a, const vx_result& b) {
  return a.status == b.status && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
         a.error == b.error && a.fault == b.fault;
}

struct TSample {
  veltrix::Mode NumberMode;
  const char* Text;
};

// Real and complex texts with integrals, guarded faults and unguarded ones.
const TSample Samples[] = {
    {Mode::Real, "simpson(sin(t*x)/(1+t), 0, y, 200, t) + ln(x-1)"},
    {Mode::Real, "exp(x*700)*y + 1/(x-2)"},
    {Mode::Real, "round(x*10^9*y) + 1/(x-2)"},  // beyond 32 bits: invalid
    {Mode::Complex, "simpson(exp(i*t*x), 0, y, 100, t) * sqrt(x-y*i)"},
    {Mode::Complex, "exp(x*y*800) + ln(x-1)"},
};

std::vector<vx_value> Rows(int count) {
  std::vector<vx_value> rows;
  for (int k = 0; k < count; ++k)
    rows.insert(rows.end(), {{k * 0.125 - 1, k * 0.5}, {k * 0.0625, -1}, {0, 0}});
  return rows;
}

std::vector<vx_result> LoneCalls(const Expression& e, const std::vector<vx_value>& rows) {
  std::vector<vx_result> results;
  for (std::size_t k = 0; k < rows.size(); k += 3)
    results.push_back(e.Evaluate(rows[k], rows[k + 1], rows[k + 2]));
  return results;
}

TEST(ThreadsTest, ManyThreadsOnOneExpressionGetTheLoneAnswers) {
  for (const TSample& sample : Samples) {
    SCOPED_TRACE(sample.Text);
    const Expression e = Expression::Parse(sample.Text, sample.NumberMode, "xyt");
    ASSERT_TRUE(e.Parsed());
    const std::vector<vx_value> rows = Rows(64);
    // The threads are the expression's first users, faults and all; the
    // lone calls come after them.
    const std::size_t count = rows.size() / 3;
    std::vector<std::vector<vx_result>> got(6);
    std::vector<std::thread> threads;
    // Four threads call one at a time, in different orders, and parse texts
    // of their own meanwhile; two more run whole batches on workers of their
    // own.
    std::vector<std::vector<veltrix::Message>> parsed(4);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        parsed[t] = Expression::Parse("(x+$)*y^", sample.NumberMode, "xye").Messages();
        got[t].resize(count);
        for (std::size_t n = 0; n < count; ++n) {
          const std::size_t k = (n * 7 + static_cast<std::size_t>(t) * 13) % count;
          got[t][k] = e.Evaluate(rows[3 * k], rows[3 * k + 1], rows[3 * k + 2]);
        }
      });
    }
    for (int t = 4; t < 6; ++t)
      threads.emplace_back([&, t] { got[t] = e.EvaluateMany(rows, 3); });
    for (std::thread& thread : threads) thread.join();
    const std::vector<vx_result> expected = LoneCalls(e, rows);
    const std::vector<veltrix::Message> messages =
        Expression::Parse("(x+$)*y^", sample.NumberMode, "xye").Messages();
    ASSERT_EQ(messages.size(), 4u);
    for (const auto& each : parsed) EXPECT_EQ(each, messages);
    for (const auto& results : got) {
      ASSERT_EQ(results.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(Same(results[k], expected[k])) << k;
    }
  }
}

#if defined(__x86_64__)

struct TEnvironment {
  std::uint16_t Control = 0, Status = 0;
  std::uint32_t Mxcsr = 0;
};

TEnvironment Current() {
  TEnvironment env;
  asm volatile("fnstcw %0" : "=m"(env.Control) : : "memory");
  asm volatile("fnstsw %0" : "=m"(env.Status) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(env.Mxcsr) : : "memory");
  env.Status &= 0x3F;  // the six flags
  return env;
}

void Load(const TEnvironment& env) {
  asm volatile("fnclex" : : : "memory");
  asm volatile("fldcw %0" : : "m"(env.Control) : "memory");
  asm volatile("ldmxcsr %0" : : "m"(env.Mxcsr) : "memory");
}

const TEnvironment Default{0x037F, 0, 0x1F80};

// Round toward zero, single precision, overflow unmasked on both units; the
// inexact flag already raised on both.
void LoadCallers() {
  Load({0x0C77, 0, 0x7BA0});
  volatile long double third = 1;
  third = third / 3;  // x87: inexact, masked
}

struct TOutcome {
  std::vector<vx_result> One, Many;
  std::vector<std::string> Texts;
  int LiteralFault = -1;
};

TOutcome RunAll(const Expression& e, Mode mode, const std::vector<vx_value>& rows) {
  TOutcome outcome;
  outcome.One = LoneCalls(e, rows);
  outcome.Many = e.EvaluateMany(rows, 2);
  for (const vx_result& r : outcome.One) outcome.Texts.push_back(veltrix::Format(mode, r.value, 9));
  const std::string big = "x+1" + std::string(400, '0');
  outcome.LiteralFault = Expression::Parse(big, mode).Evaluate().fault;
  return outcome;
}

TEST(EnvironmentTest, ACallersEnvironmentComesBackAndChangesNoAnswer) {
  for (const TSample& sample : Samples) {
    SCOPED_TRACE(sample.Text);
    const std::vector<vx_value> rows = Rows(24);
    Load(Default);
    const Expression e = Expression::Parse(sample.Text, sample.NumberMode, "xyt");
    const TOutcome expected = RunAll(e, sample.NumberMode, rows);
    EXPECT_EQ(expected.LiteralFault, 3);

    LoadCallers();
    const TEnvironment before = Current();
    const Expression again = Expression::Parse(sample.Text, sample.NumberMode, "xyt");
    const TOutcome got = RunAll(again, sample.NumberMode, rows);
    const TEnvironment after = Current();
    Load(Default);

    EXPECT_EQ(after.Control, before.Control);
    EXPECT_EQ(after.Status, before.Status);
    EXPECT_EQ(after.Mxcsr, before.Mxcsr);
    EXPECT_EQ(before.Status & 0x20, 0x20);  // the caller's x87 inexact flag was set
    EXPECT_EQ(got.LiteralFault, 3);
    EXPECT_EQ(got.Texts, expected.Texts);
    for (std::size_t k = 0; k < expected.One.size(); ++k) {
      EXPECT_TRUE(Same(got.One[k], expected.One[k])) << k;
      EXPECT_TRUE(Same(got.Many[k], expected.One[k])) << k;
    }
  }
}

TEST(EnvironmentTest, ACallWithClearFlagsLeavesThemClear) {
  const Expression e = Expression::Parse("x*x/3 + 1/0", Mode::Real);
  Load(Default);
  const vx_result result = e.Evaluate(1e200);
  const TEnvironment after = Current();
  EXPECT_EQ(result.fault, 3);
  EXPECT_EQ(after.Status, 0);
  EXPECT_EQ(after.Mxcsr, Default.Mxcsr);
  EXPECT_EQ(after.Control, Default.Control);
}

#endif

// A nested integral of many million samples per point.
constexpr const char* LongText = "simpson(simpson(sin(x*y), 0, 1, 20000, y), 0, 1, 20000, x)";

TEST(StopTest, AStopEndsALongPointWithinHalfASecond) {
  const Expression e = Expression::Parse(LongText, Mode::Real, "xy");
  const std::vector<vx_value> rows(3 * 4, vx_value{0, 0});
  std::vector<vx_result> results(4, vx_result{0, {1, 1}, 5, 0});
  volatile int stop = 0;
  std::chrono::steady_clock::time_point stopped;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopped = std::chrono::steady_clock::now();
    __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
  });
  const int returned = e.EvaluateUntil(rows, results, &stop, 2);
  const auto ended = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_EQ(returned, 1);
  EXPECT_LT(ended - stopped, std::chrono::milliseconds(500));
  for (const vx_result& r : results) {
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.fault, 0);
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.value.re, 0);
  }
}

TEST(StopTest, RowsFinishedBeforeAStopKeepTheirAnswers) {
  const Expression e = Expression::Parse("if(x, simpson(simpson(sin(x*y), 0, 1, 20000, y), 0, 1, 20000, x), x+1)",
                                         Mode::Real, "xy");
  // Row 0 is quick, row 1 never ends before the stop.
  const std::vector<vx_value> rows = {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}};
  std::vector<vx_result> results(2);
  volatile int stop = 0;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
  });
  EXPECT_EQ(e.EvaluateUntil(rows, results, &stop, 1), 1);
  stopper.join();
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(results[0].value.re, 1);
  EXPECT_EQ(results[1].status, 4);
  EXPECT_EQ(results[1].fault, 0);

  const volatile int never = 0;
  const Expression quick = Expression::Parse("x+1", Mode::Real);
  EXPECT_EQ(quick.EvaluateUntil(rows, results, &never, 1), 0);
  EXPECT_EQ(quick.EvaluateUntil(rows, results, nullptr, 1), 0);
  EXPECT_EQ(results[1].value.re, 2);
}

}  // namespace

// The line from a long evaluation back to the command that runs it. Simpson
// integration counts its samples and, every few thousand, asks the monitor
// installed on its thread whether to stop; the monitor may report progress
// meanwhile. A stopped integration returns 0 at once, and its command throws
// the evaluation's value away. With no monitor installed a sample costs one
// decrement of a thread-local counter. Integrals also tell how far the
// outermost of them has come, so that a monitor can report progress inside
// a single long evaluation.
#pragma once

#include <atomic>
#include <cstdint>

namespace veltrix {

// Set from any thread or from a signal handler; a running command polls it.
using TCancelToken = std::atomic<bool>;
static_assert(TCancelToken::is_always_lock_free, "a signal handler sets the token");

class TEvaluationMonitor {
 public:
  // Called from inside an evaluation, so it must leave the floating-point
  // flags as it found them. True stops the evaluation.
  virtual bool Poll() = 0;

 protected:
  ~TEvaluationMonitor() = default;
};

inline constexpr std::int32_t SamplesPerPoll = 4096;

// The samples of the outermost integral under way on this thread: those
// taken of all it takes; 0 of 0 while none is, or its count is not known yet.
struct TSampling {
  std::int64_t Done = 0;
  std::int64_t Total = 0;
};

namespace monitor_detail {
inline thread_local TEvaluationMonitor* Active = nullptr;
inline thread_local std::int32_t SamplesToPoll = SamplesPerPoll;
inline thread_local std::int32_t Depth = 0;  // integrals under way
// The outermost integral's next interior point and its last, where it keeps
// them while it samples; otherwise its place as IntegralAt last gave it.
inline thread_local const std::int64_t* OuterK = nullptr;
inline thread_local const std::int64_t* OuterLast = nullptr;
inline thread_local TSampling Outer{};
}  // namespace monitor_detail

// An integral starts sampling, keeping its next interior point and its last
// one at k and last (0 until its count is known), or in registers of its
// own (none given); and it has ended, with its value or stopped.
inline void IntegralBegins(const std::int64_t* k = nullptr, const std::int64_t* last = nullptr) {
  if (monitor_detail::Depth++ != 0) return;
  monitor_detail::OuterK = k;
  monitor_detail::OuterLast = last;
}
inline void IntegralEnds() {
  if (--monitor_detail::Depth != 0) return;
  monitor_detail::OuterK = monitor_detail::OuterLast = nullptr;
  monitor_detail::Outer = {};
}
// Where an integral that keeps its place in registers stands: its next
// interior point is k of the points 1 to last. Kept for the outermost only.
inline void IntegralAt(std::int64_t k, std::int64_t last) {
  if (monitor_detail::Depth == 1) monitor_detail::Outer = {k, last + 1};
}
inline TSampling OuterSampling() {
  if (monitor_detail::OuterK == nullptr) return monitor_detail::Outer;
  return {*monitor_detail::OuterK, *monitor_detail::OuterLast + 1};
}

// Installs a monitor on this thread for the life of the scope.
class TMonitorScope {
 public:
  explicit TMonitorScope(TEvaluationMonitor* monitor) : Previous_(monitor_detail::Active) {
    monitor_detail::Active = monitor;
    monitor_detail::SamplesToPoll = SamplesPerPoll;
    monitor_detail::Depth = 0;
    monitor_detail::OuterK = monitor_detail::OuterLast = nullptr;
    monitor_detail::Outer = {};
  }
  ~TMonitorScope() { monitor_detail::Active = Previous_; }
  TMonitorScope(const TMonitorScope&) = delete;
  TMonitorScope& operator=(const TMonitorScope&) = delete;

 private:
  TEvaluationMonitor* Previous_;
};

namespace monitor_detail {
inline bool Poll() {
  TEvaluationMonitor* const monitor = Active;
  const bool stop = monitor != nullptr && monitor->Poll();
  SamplesToPoll = stop ? 1 : SamplesPerPoll;
  return stop;
}
}  // namespace monitor_detail

// One call per Simpson sample. Once the monitor has said stop, every later
// sample stops too, so nested integrals unwind without another full round.
inline bool StopSampling() {
  if (--monitor_detail::SamplesToPoll > 0) return false;
  return monitor_detail::Poll();
}
// The same for an integral that keeps its place in registers, with its
// place as IntegralAt takes it, read only when the monitor is polled.
inline bool StopSampling(std::int64_t k, std::int64_t last) {
  if (--monitor_detail::SamplesToPoll > 0) return false;
  IntegralAt(k, last);
  return monitor_detail::Poll();
}

}  // namespace veltrix

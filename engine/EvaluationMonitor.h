// The line from a long evaluation back to the command that runs it. Simpson
// integration counts its samples and, every few thousand, asks the monitor
// installed on its thread whether to stop; the monitor may report progress
// meanwhile. A stopped integration returns 0 at once, and its command throws
// the evaluation's value away. With no monitor installed a sample costs one
// decrement of a thread-local counter.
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

namespace monitor_detail {
inline thread_local TEvaluationMonitor* Active = nullptr;
inline thread_local std::int32_t SamplesToPoll = SamplesPerPoll;
}  // namespace monitor_detail

// Installs a monitor on this thread for the life of the scope.
class TMonitorScope {
 public:
  explicit TMonitorScope(TEvaluationMonitor* monitor) : Previous_(monitor_detail::Active) {
    monitor_detail::Active = monitor;
    monitor_detail::SamplesToPoll = SamplesPerPoll;
  }
  ~TMonitorScope() { monitor_detail::Active = Previous_; }
  TMonitorScope(const TMonitorScope&) = delete;
  TMonitorScope& operator=(const TMonitorScope&) = delete;

 private:
  TEvaluationMonitor* Previous_;
};

// One call per Simpson sample. Once the monitor has said stop, every later
// sample stops too, so nested integrals unwind without another full round.
inline bool StopSampling() {
  if (--monitor_detail::SamplesToPoll > 0) return false;
  TEvaluationMonitor* const monitor = monitor_detail::Active;
  const bool stop = monitor != nullptr && monitor->Poll();
  monitor_detail::SamplesToPoll = stop ? 1 : SamplesPerPoll;
  return stop;
}

}  // namespace veltrix

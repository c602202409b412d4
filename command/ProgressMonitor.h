// Watches a long job of many like units (the repetitions of a command, the
// points of a sweep): polls its cancel token and reports the units done of
// the total, first after one second (or as the job asks), then at most ten
// times a second. It is
// also the job's evaluation monitor, so that a single long integral reports
// and stops too. One monitor per job and thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "EvaluationMonitor.h"

namespace veltrix {

class TProgressMonitor final : public TEvaluationMonitor {
 public:
  using TReport = std::function<void(std::int64_t done, std::int64_t total)>;
  using TClock = std::chrono::steady_clock;

  static constexpr TClock::duration FirstReport = std::chrono::seconds(1);
  static constexpr TClock::duration ReportInterval = std::chrono::milliseconds(100);

  // Either may be empty: no token never cancels, no report reports nothing.
  TProgressMonitor(const TCancelToken* cancel, TReport report,
                   TClock::duration firstReport = FirstReport);

  bool Cancelled() const {
    return Cancel_ != nullptr && Cancel_->load(std::memory_order_relaxed);
  }

  // The job of total units starts now; reports count from here.
  void Start(std::int64_t total);

  // After each unit. The clock is read only every so many units, as many as
  // pass in about a millisecond, so a fast unit pays one decrement.
  void Completed(std::int64_t done) {
    Done_ = done;
    if (--UnitsToClock_ == 0) Tick();
  }

  // For a loop that counts the units to the next clock reading itself: the
  // clock is read now, with done units done; gives the units until the next.
  std::int64_t Clocked(std::int64_t done) {
    Done_ = done;
    Tick();
    return Stride_;
  }

  const TCancelToken* Token() const { return Cancel_; }

  // From inside a unit (a long integral): reports, but leaves the units'
  // stride alone, so that polls a fraction of a millisecond apart do not
  // stretch it and leave the count of units done behind.
  bool Poll() override {
    if (Total_ >= 0) Report(TClock::now());
    return Cancelled();
  }

 private:
  void Tick();
  void Report(TClock::time_point now);

  const TCancelToken* Cancel_;
  TReport Report_;
  TClock::duration FirstReport_;
  std::int64_t Total_ = -1;  // no job yet: nothing to report
  std::int64_t Done_ = 0;
  std::int64_t Stride_ = 1;
  std::int64_t UnitsToClock_ = 1;
  TClock::time_point LastClock_{};
  TClock::time_point NextReport_{};
};

}  // namespace veltrix

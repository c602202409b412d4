#include "ProgressMonitor.h"

#include <cfenv>
#include <utility>

namespace veltrix {

namespace {

constexpr std::int64_t MaxStride = std::int64_t{1} << 20;
constexpr auto ClockInterval = std::chrono::milliseconds(1);

}  // namespace

TProgressMonitor::TProgressMonitor(const TCancelToken* cancel, TReport report,
                                   TClock::duration firstReport)
    : Cancel_(cancel), Report_(std::move(report)), FirstReport_(firstReport) {}

void TProgressMonitor::Start(std::int64_t total) {
  Total_ = total;
  Done_ = 0;
  Stride_ = 1;
  UnitsToClock_ = 1;
  LastClock_ = TClock::now();
  NextReport_ = LastClock_ + FirstReport_;
}

void TProgressMonitor::Tick() {
  if (Total_ < 0) return;
  const TClock::time_point now = TClock::now();
  if (now - LastClock_ < ClockInterval && Stride_ < MaxStride) Stride_ *= 2;
  LastClock_ = now;
  UnitsToClock_ = Stride_;
  Report(now);
}

void TProgressMonitor::Report(TClock::time_point now) {
  if (now < NextReport_ || !Report_) return;
  // The report may compute in floating point; the job's flags are read after
  // it and must show only the job's own faults.
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  Report_(Done_, Total_);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  // From the report's end: a report that took long to start must not bring
  // the next one closer than the interval to it.
  NextReport_ = TClock::now() + ReportInterval;
}

}  // namespace veltrix

// A picture of a sweep as veltrix-cli draws it, behind a boundary that keeps
// Qt out of veltrix-cli: the plot code and Qt live in a plug-in,
// veltrix-plot.so, which veltrix-cli opens with dlopen from its own library
// folder only when a picture is asked for, so that every other call maps no
// Qt library. The plug-in's one entry point takes plot/'s own types and
// hands out a TPlotJob, whose calls are those of TPlot (Plot.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Plot.h"

namespace veltrix {

class TPlotJob : public TSweepSink {
 public:
  // As TPlot's.
  virtual int Open() = 0;
  virtual std::optional<TPlotFailure> Finish(const TCancelToken* cancel = nullptr) = 0;
  virtual void Abandon() = 0;
  virtual std::int64_t Values() const = 0;
  virtual std::int64_t NoValue() const = 0;
  virtual std::int64_t NotPositive() const = 0;
};

// The entry point: a job that draws the setup into the file at path, owning
// the toolkit it draws with; null when memory runs out. Deleting the job
// ends it.
using TOpenPlot = TPlotJob* (*)(const TPlotSetup& setup, const std::string& path,
                                TPlotFormat format);
inline constexpr const char* OpenPlotEntry = "VeltrixOpenPlot";

}  // namespace veltrix

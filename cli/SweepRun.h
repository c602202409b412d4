// The one-shot form with --sweep: every option and bound checked before the
// first point (a refusal is one line on standard error, status 2, and no
// output and no file), then the table streamed to standard output as the
// points come, the plot drawn once the last point is in, and the sweep's
// time, progress and Ctrl-C as for one long evaluation.
#pragma once

#include <iosfwd>
#include <string>

#include "CliOptions.h"
#include "EvaluationMonitor.h"

namespace veltrix {

// showProgress: standard error is a terminal that a person watches. A
// failed write on out stops the sweep (cancel is set) and gives status 2,
// for the caller to report.
int RunSweepForm(const TCliOptions& options, const std::string& expression,
                 TCancelToken& cancel, std::ostream& out, std::ostream& err,
                 bool showProgress);

}  // namespace veltrix

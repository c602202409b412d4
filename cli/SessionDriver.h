// Runs a session from its line source to its end: the end of input, :quit,
// a read error, a failed write on standard output, or Ctrl-C. At a terminal
// Ctrl-C cancels only the evaluation (or the line being typed) and the
// session goes on; in a batch it ends the session with status 130 once what
// the line gave is written. A line that does not fit in memory is reported
// ("line N: out of memory", status 2) and the session goes on with the next.
// The status is the largest of the lines', a line cancelled at the terminal
// not counted; a failed write is the caller's to report.
#pragma once

#include <iosfwd>

#include "CheckedOutput.h"
#include "EvaluationMonitor.h"
#include "LineSource.h"
#include "Session.h"

namespace veltrix {

// output, when given, is standard output: the session stops at its first
// failed write, and it is written out before the editor waits for a line.
int DriveSession(TSession& session, TLineSource& source, TCancelToken& cancel,
                 TProgressLine* progress, std::ostream& err, TCheckedOutput* output = nullptr);

}  // namespace veltrix

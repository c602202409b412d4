// Runs a session from its line source to its end: the end of input, :quit,
// a read error, or Ctrl-C. At a terminal Ctrl-C cancels only the evaluation
// (or the line being typed) and the session goes on; in a batch it ends the
// session with status 130 once what the line gave is written. The status is
// the largest of the lines', a line cancelled at the terminal not counted.
#pragma once

#include <iosfwd>

#include "EvaluationMonitor.h"
#include "LineSource.h"
#include "Session.h"

namespace veltrix {

int DriveSession(TSession& session, TLineSource& source, TCancelToken& cancel,
                 TProgressLine* progress, std::ostream& err);

}  // namespace veltrix

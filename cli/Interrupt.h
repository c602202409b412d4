// Ctrl-C as a cancel request: while a scope stands, SIGINT sets its token
// instead of ending the process, and a blocked read returns with EINTR (the
// handler does not restart system calls), so that a prompt or a wait for
// input sees it too. One scope at a time; the previous handler comes back
// when it ends.
#pragma once

#include <signal.h>

#include "EvaluationMonitor.h"

namespace veltrix {

class TInterruptScope {
 public:
  explicit TInterruptScope(TCancelToken& token);
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  struct sigaction Previous_ {};
};

// Whether a Ctrl-C has come while the current scope stands. A wait for input
// asks this between short polls, since a signal that lands just before the
// read would otherwise leave it blocked.
bool InterruptRequested();

}  // namespace veltrix

#include "SessionDriver.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace veltrix {

int DriveSession(TSession& session, TLineSource& source, TCancelToken& cancel,
                 TProgressLine* progress, std::ostream& err) {
  const bool interactive = source.Interactive();
  int status = ceOk;
  std::string line;
  for (int number = 1;;) {
    if (interactive) cancel.store(false);
    switch (source.Next(line)) {
      case TLineSource::TRead::rdLine: break;
      case TLineSource::TRead::rdEnd: return status;
      case TLineSource::TRead::rdInterrupted:
        if (interactive) continue;
        return ceCancelled;
      case TLineSource::TRead::rdError:
        err << "veltrix-cli: " << source.ErrorMessage() << '\n';
        err.flush();
        return std::max(status, static_cast<int>(ceUsage));
    }
    // A Ctrl-C that came while the line was typed but before the editor
    // could see it has done its work there (the terminal drops the typed
    // text); it must not cancel the line's evaluation.
    if (interactive) cancel.store(false);
    const TSession::TLineResult result = session.RunLine(number++, line, &cancel, progress);
    if (result.Kind == TSession::TLineKind::lkQuit) return status;
    if (result.Status == ceCancelled && interactive) continue;
    if (result.Status == ceCancelled || (!interactive && cancel.load())) return ceCancelled;
    status = std::max(status, result.Status);
  }
}

}  // namespace veltrix

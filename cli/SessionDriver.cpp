/*
 * Reads lines until the session ends and folds their statuses into one. Each turn checks for a
 * failed write, asks the source for a line, runs it through the session, and decides from the
 * result and the cancel token whether to go on. At a terminal the token is cleared for every line;
 * in a batch this loop leaves it set, so that a Ctrl-C during a line is still seen after it.
 */
#include "SessionDriver.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <string>

#include "IoFailure.h"
#include "ProgressLine.h"

namespace veltrix {

namespace {

// The progress line is erased first, so that the message does not land on top of it.
int OutOfMemory(std::ostream& err, int line, TProgressLine* progress) {
  if (progress != nullptr) progress->Erase();
  err << "veltrix-cli: line " << line << ": " << OutOfMemoryText << '\n';
  err.flush();
  return ceUsage;
}

}  // namespace

int DriveSession(TSession& session, TLineSource& source, TCancelToken& cancel,
                 TProgressLine* progress, std::ostream& err, TCheckedOutput* output) {
  const bool interactive = source.Interactive();
  const auto writeFailed = [output] { return output != nullptr && output->Failed(); };
  int status = ceOk;
  std::string line;
  for (int number = 1;;) {
    if (interactive) {
      cancel.store(false);
      if (output != nullptr) output->Flush();
    }
    if (writeFailed()) return status;
    switch (source.Next(line)) {
      case TLineSource::TRead::rdLine: break;
      case TLineSource::TRead::rdEnd: return status;
      case TLineSource::TRead::rdInterrupted:
        if (interactive) continue;
        session.Interrupted();
        return ceCancelled;
      case TLineSource::TRead::rdError:
        err << "veltrix-cli: " << source.ErrorMessage() << '\n';
        err.flush();
        return std::max(status, static_cast<int>(ceUsage));
      case TLineSource::TRead::rdOutOfMemory:
        // The number is raised here because continue skips the increment below; the lost line
        // still counts.
        status = std::max(status, OutOfMemory(err, number++, progress));
        continue;
    }
    // A Ctrl-C that came while the line was typed but before the editor
    // could see it has done its work there (the terminal drops the typed
    // text); it must not cancel the line's evaluation.
    if (interactive) cancel.store(false);
    TSession::TLineResult result;
    try {
      result = session.RunLine(number, line, &cancel, progress);
    } catch (const std::bad_alloc&) {
      result = {TSession::TLineKind::lkExpression, OutOfMemory(err, number, progress)};
    }
    ++number;
    if (writeFailed()) return status;
    if (result.Kind == TSession::TLineKind::lkQuit) return status;
    if (result.Status == ceCancelled && interactive) continue;
    if (result.Status == ceCancelled) return ceCancelled;
    // The line ended with a status of its own although Ctrl-C came meanwhile. RunSessionCommand,
    // for one, is not given the token, so it is checked here.
    if (!interactive && cancel.load()) {
      session.Interrupted();
      return ceCancelled;
    }
    status = std::max(status, result.Status);
  }
}

}  // namespace veltrix

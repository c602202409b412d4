// TCommandRunner runs a window's Evaluate commands on a worker thread, one at
// a time, so that the window's thread goes on serving events while a command
// computes. The worker starts with the floating-point settings of the
// window's thread and the command reads the faults on the worker's own flags,
// so nothing the window's thread does can raise or hide a fault. Everything
// the command asks of the window is done on the window's thread while the
// worker waits: a box shown midway holds the command until it is closed.
// Progress reports are posted without waiting. It keeps the running worker
// and its cancel token, nothing else.
#pragma once

#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "EvaluateCommand.h"

class QThread;

namespace veltrix {

class TCommandRunner : public QObject {
  Q_OBJECT

 public:
  // The window is used on the thread that creates the runner, and only there.
  TCommandRunner(TEvaluateCommand& command, TCalculatorWindow& window);
  // Cancels a running command and waits for its worker. The window's calls
  // that have not run by then are dropped, so the window may be half gone.
  ~TCommandRunner() override;

  // From the start of a command until its worker has ended.
  bool Running() const { return Worker_ != nullptr; }
  // Starts the command on a new worker; nothing happens while one runs.
  void Start();
  // Asks the running command to stop; it ends as cancelled.
  void Cancel();

 signals:
  // On the window's thread, after the command's last call to the window.
  void Finished();

 private:
  class TWindowProxy;

  // Runs work on the window's thread and returns when it has run.
  template <typename F>
  void OnWindowThread(F&& work);
  void OnWorkerFinished();

  TEvaluateCommand& Command_;
  TCalculatorWindow& Window_;
  std::unique_ptr<TWindowProxy> Proxy_;
  TCancelToken Cancel_{false};
  QThread* Worker_ = nullptr;

  std::mutex Mutex_;
  std::condition_variable Answered_;
  bool Abandoned_ = false;  // the window is going: no more calls reach it
};

}  // namespace veltrix

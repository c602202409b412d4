#include "CommandRunner.h"

#include <QThread>
#include <cfenv>

namespace veltrix {

namespace {

// The parser recurses once per level of the deepest nesting it accepts, and
// a sanitizer build takes several times the stack per level.
constexpr uint WorkerStackBytes = 64u << 20;

}  // namespace

// The window as the worker sees it: every call is made on the window's
// thread. Calls after the window has gone do nothing and read empty values;
// the command is cancelled by then and ends at its next look at the token.
class TCommandRunner::TWindowProxy final : public TCalculatorWindow {
 public:
  explicit TWindowProxy(TCommandRunner& runner) : Runner_(runner), Window_(runner.Window_) {}

  std::string FieldText(TField field) const override {
    std::string text;
    Runner_.OnWindowThread([&] { text = Window_.FieldText(field); });
    return text;
  }
  void SetFieldText(TField field, const std::string& text) override {
    Runner_.OnWindowThread([&] { Window_.SetFieldText(field, text); });
  }
  TNumberMode Mode() const override {
    TNumberMode mode = TNumberMode::nmReal;
    Runner_.OnWindowThread([&] { mode = Window_.Mode(); });
    return mode;
  }
  bool MeasureTime() const override {
    bool measure = false;
    Runner_.OnWindowThread([&] { measure = Window_.MeasureTime(); });
    return measure;
  }
  int Decimals() const override {
    int decimals = DefaultDecimals;
    Runner_.OnWindowThread([&] { decimals = Window_.Decimals(); });
    return decimals;
  }
  void SetGridRow(int row, const std::string& text) override {
    Runner_.OnWindowThread([&] { Window_.SetGridRow(row, text); });
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Runner_.OnWindowThread([&] { Window_.ShowMessage(text, caption); });
  }
  void ShowErrorBox(const std::string& text) override {
    Runner_.OnWindowThread([&] { Window_.ShowErrorBox(text); });
  }
  void ShowCancelled(const std::string& text) override {
    Runner_.OnWindowThread([&] { Window_.ShowCancelled(text); });
  }
  // Posted, not waited for: the evaluation goes on at once. A report still on
  // its way when the window goes is dropped with the runner.
  void Progress(std::int64_t done, std::int64_t total, double part) override {
    QMetaObject::invokeMethod(
        &Runner_,
        [&window = Window_, done, total, part] { window.Progress(done, total, part); },
        Qt::QueuedConnection);
  }
  // A constant of the window's, read on the worker.
  std::chrono::milliseconds FirstProgress() const override { return Window_.FirstProgress(); }

 private:
  TCommandRunner& Runner_;
  TCalculatorWindow& Window_;
};

TCommandRunner::TCommandRunner(TEvaluateCommand& command, TCalculatorWindow& window)
    : Command_(command), Window_(window), Proxy_(std::make_unique<TWindowProxy>(*this)) {}

TCommandRunner::~TCommandRunner() {
  if (Worker_ == nullptr) return;
  Cancel();
  {
    const std::lock_guard lock(Mutex_);
    Abandoned_ = true;
  }
  Answered_.notify_all();
  Worker_->wait();
  delete Worker_;
}

void TCommandRunner::Start() {
  if (Running()) return;
  Cancel_.store(false);
  // The whole environment: rounding, the x87 precision and the masks. The
  // command clears the fault flags itself before it looks at them.
  std::fenv_t environment;
  std::fegetenv(&environment);
  Worker_ = QThread::create([this, environment] {
    std::fesetenv(&environment);
    Command_.Evaluate(*Proxy_, &Cancel_);
  });
  Worker_->setObjectName(QStringLiteral("Evaluate"));
  Worker_->setStackSize(WorkerStackBytes);
  // Queued to this thread, behind every call the command has posted.
  connect(Worker_, &QThread::finished, this, &TCommandRunner::OnWorkerFinished);
  Worker_->start();
}

void TCommandRunner::Cancel() { Cancel_.store(true); }

void TCommandRunner::OnWorkerFinished() {
  if (Worker_ == nullptr) return;
  Worker_->wait();
  delete Worker_;
  Worker_ = nullptr;
  emit Finished();
}

template <typename F>
void TCommandRunner::OnWindowThread(F&& work) {
  bool done = false;
  {
    const std::lock_guard lock(Mutex_);
    if (Abandoned_) return;
  }
  // The call may refer to this frame: it runs while the worker waits here, or
  // not at all once the runner is abandoned, since abandoning happens in the
  // runner's destructor, which drops the calls still queued.
  QMetaObject::invokeMethod(
      this,
      [this, &work, &done] {
        work();
        {
          const std::lock_guard lock(Mutex_);
          done = true;
        }
        Answered_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(Mutex_);
  Answered_.wait(lock, [&] { return done || Abandoned_; });
}

}  // namespace veltrix

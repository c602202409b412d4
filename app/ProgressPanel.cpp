/*
 * Turns raw progress counts into the panel's text lines and bar. Two free functions build the
 * wording, and the panel's methods push the results into its child widgets. Whether the Cancel
 * button is enabled doubles as the panel's state: Reset enables it, ShowCancelling disables it,
 * and Report does nothing while it is disabled, so Reset has to come before the reports of a new
 * command. A click is only passed on as CancelClicked; the button stays enabled until
 * ShowCancelling is called.
 */
#include "ProgressPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace veltrix {

namespace {

// The bar counts thousandths of the whole job, so a 64-bit total never has to fit its int range
// and part of a single repetition can still move it.
constexpr int BarSteps = 1000;

// "45 s", "2 min 5 s", "34 h 12 min": two units at most, the larger first.
QString DurationText(std::int64_t seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  // Seconds beyond the last full minute are dropped: 123150 s is 34 h with 750 s over, shown as 12
  // min.
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace

QString RepetitionsText(std::int64_t done, std::int64_t total) {
  return QStringLiteral("%1 of %2 %3 done")
      .arg(done)
      .arg(total)
      .arg(total == 1 ? QStringLiteral("repetition") : QStringLiteral("repetitions"));
}

QString TimeText(std::int64_t done, std::int64_t total, double part,
                 std::chrono::milliseconds elapsed) {
  // Tested before the estimate, which would come out as zero or less here. A total of 0 is kept
  // out and falls through to the elapsed time.
  if (done >= total && total > 0) return QStringLiteral("Almost done");
  const double counted = static_cast<double>(done) + std::clamp(part, 0.0, 1.0);
  // Also keeps the division below from dividing by zero.
  if (counted <= 0 || total <= 0) return DurationText(elapsed.count() / 1000) + " so far";
  // Rounded up, so that the last second left still shows as one.
  const double left = static_cast<double>(elapsed.count()) *
                      (static_cast<double>(total) - counted) / counted;
  // With 2 of 10 done, part 0.5 and 5000 ms elapsed, left is 5000 * 7.5 / 2.5 = 15000 ms, shown as
  // "About 15 s left".
  return QStringLiteral("About %1 left")
      .arg(DurationText(static_cast<std::int64_t>(std::ceil(left / 1000))));
}

TProgressPanel::TProgressPanel(QWidget* parent)
    : QFrame(parent),
      Count_(new QLabel(this)),
      Time_(new QLabel(this)),
      Bar_(new QProgressBar(this)),
      Cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("ProgressPanel"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  // A child widget paints no background by default, so the controls beneath would show through.
  setAutoFillBackground(true);
  Count_->setObjectName(QStringLiteral("ProgressCount"));
  Time_->setObjectName(QStringLiteral("ProgressTime"));
  Cancel_->setObjectName(QStringLiteral("ProgressCancel"));
  // The keyboard's way to cancel is Esc; the focus stays where the user left it.
  Cancel_->setFocusPolicy(Qt::NoFocus);
  Bar_->setTextVisible(false);
  Bar_->setAccessibleName(QStringLiteral("Progress"));

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setVerticalSpacing(8);
  layout->addWidget(Count_, 0, 0, 1, 2);
  layout->addWidget(Bar_, 1, 0, 1, 2);
  layout->addWidget(Time_, 2, 0);
  layout->addWidget(Cancel_, 2, 1, Qt::AlignRight);
  // The empty row below takes any spare height and keeps the others together at the top.
  layout->setRowStretch(3, 1);

  connect(Cancel_, &QPushButton::clicked, this, &TProgressPanel::CancelClicked);
  Reset();
}

void TProgressPanel::Reset() {
  Count_->setText(QStringLiteral("Evaluating\u2026"));
  Time_->clear();
  // No count has come yet: the bar only says the command is at work.
  Bar_->setRange(0, 0);
  Cancel_->setEnabled(true);
}

void TProgressPanel::Report(std::int64_t done, std::int64_t total, double part,
                            std::chrono::milliseconds elapsed) {
  if (!Cancel_->isEnabled()) return;  // cancelling: the numbers no longer matter
  Count_->setText(RepetitionsText(done, total));
  Time_->setText(TimeText(done, total, part, elapsed));
  // Ends the busy display that Reset started with its range of 0 to 0.
  Bar_->setRange(0, BarSteps);
  const double counted = static_cast<double>(done) + std::clamp(part, 0.0, 1.0);
  // The cap covers a part reported on top of a full count. 300 of 1200 gives 0.25, so the bar
  // stands at 250.
  const double fraction = total > 0 ? std::min(counted / static_cast<double>(total), 1.0) : 0;
  Bar_->setValue(static_cast<int>(fraction * BarSteps));
}

void TProgressPanel::ShowCancelling() {
  Count_->setText(QStringLiteral("Cancelling\u2026"));
  Time_->clear();
  // Besides refusing a second click, this makes Report return early, so a late report cannot
  // overwrite the cancelling text.
  Cancel_->setEnabled(false);
}

QString TProgressPanel::CountLine() const { return Count_->text(); }

QString TProgressPanel::TimeLine() const { return Time_->text(); }

}  // namespace veltrix

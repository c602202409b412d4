#include "ProgressPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace veltrix {

namespace {

constexpr int BarSteps = 1000;

// "45 s", "2 min 5 s", "34 h 12 min": two units at most, the larger first.
QString DurationText(std::int64_t seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace

QString RepetitionsText(std::int64_t done, std::int64_t total) {
  return QStringLiteral("%1 of %2 repetitions done").arg(done).arg(total);
}

QString TimeText(std::int64_t done, std::int64_t total, std::chrono::milliseconds elapsed) {
  const auto seconds = [](double milliseconds) {
    return static_cast<std::int64_t>(std::ceil(milliseconds / 1000));
  };
  if (done <= 0) return DurationText(seconds(static_cast<double>(elapsed.count()))) + " so far";
  if (done >= total) return QStringLiteral("Almost done");
  const double left = static_cast<double>(elapsed.count()) * static_cast<double>(total - done) /
                      static_cast<double>(done);
  return QStringLiteral("About %1 left").arg(DurationText(seconds(left)));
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
  setAutoFillBackground(true);
  Count_->setObjectName(QStringLiteral("ProgressCount"));
  Time_->setObjectName(QStringLiteral("ProgressTime"));
  Cancel_->setObjectName(QStringLiteral("ProgressCancel"));
  // The keyboard's way to cancel is Esc; the focus stays where the user left it.
  Cancel_->setFocusPolicy(Qt::NoFocus);
  Bar_->setTextVisible(false);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setVerticalSpacing(8);
  layout->addWidget(Count_, 0, 0, 1, 2);
  layout->addWidget(Bar_, 1, 0, 1, 2);
  layout->addWidget(Time_, 2, 0);
  layout->addWidget(Cancel_, 2, 1, Qt::AlignRight);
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

void TProgressPanel::Report(std::int64_t done, std::int64_t total,
                            std::chrono::milliseconds elapsed) {
  if (!Cancel_->isEnabled()) return;  // cancelling: the numbers no longer matter
  Count_->setText(RepetitionsText(done, total));
  Time_->setText(TimeText(done, total, elapsed));
  Bar_->setRange(0, BarSteps);
  const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
  Bar_->setValue(static_cast<int>(part * BarSteps));
}

void TProgressPanel::ShowCancelling() {
  Count_->setText(QStringLiteral("Cancelling\u2026"));
  Time_->clear();
  Cancel_->setEnabled(false);
}

QString TProgressPanel::CountLine() const { return Count_->text(); }

QString TProgressPanel::TimeLine() const { return Time_->text(); }

}  // namespace veltrix

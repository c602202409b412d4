// TProgressPanel is the progress indication of a long command: the
// repetitions done of the total, the time left, a bar and a Cancel button.
// It shows what the window reports to it and keeps no clock of its own; the
// window decides when it shows and what Cancel does.
#pragma once

#include <QFrame>
#include <QString>
#include <chrono>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace veltrix {

// "12345 of 300000 repetitions done", "0 of 1 repetition done".
QString RepetitionsText(std::int64_t done, std::int64_t total);
// The time left at the rate so far, "About 2 min 5 s left", from the
// repetitions done and the part of the next one; while nothing is counted
// yet, the time so far in whole seconds, "12 s so far".
QString TimeText(std::int64_t done, std::int64_t total, double part,
                 std::chrono::milliseconds elapsed);

class TProgressPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TProgressPanel(QWidget* parent = nullptr);

  // A new command: nothing counted yet.
  void Reset();
  // part: of the repetition under way; elapsed: the time the repetitions
  // have taken so far.
  void Report(std::int64_t done, std::int64_t total, double part,
              std::chrono::milliseconds elapsed);
  // After a cancel request: the command ends at its next look at the token.
  void ShowCancelling();

  QPushButton* CancelButton() const { return Cancel_; }
  QString CountLine() const;
  QString TimeLine() const;

 signals:
  void CancelClicked();

 private:
  QLabel* Count_;
  QLabel* Time_;
  QProgressBar* Bar_;
  QPushButton* Cancel_;
};

}  // namespace veltrix

// TUpDown is the decimals spinner: two stacked arrow buttons and a position
// between Min and Max, moved by one per click. It keeps only its position and
// raises Click only when a click changed it: no wrap-around, and a click past
// either end does nothing. It has no companion field showing the position,
// so assistive technology learns it from the spinner itself: a spin box with
// its value, its range and the increase and decrease actions, whose arrows
// are named "Up" and "Down".
#pragma once

#include <QWidget>

class QToolButton;

namespace veltrix {

class TUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TUpDown(QWidget* parent = nullptr);

  int Position() const { return Position_; }
  void SetRange(int min, int max);
  int Minimum() const { return Min_; }
  int Maximum() const { return Max_; }
  // Clamped into the range; a position set from code raises no Click.
  void SetPosition(int position);
  // As clicks do (an arrow, a key, assistive technology): moves within the
  // range and raises Click when the position changed.
  void Step(int delta);

  QToolButton* UpButton() const { return Up_; }
  QToolButton* DownButton() const { return Down_; }

 signals:
  void Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // With the focus the arrows step in by a pixel to show a focus frame.
  void LayoutArrows();

  QToolButton* Up_;
  QToolButton* Down_;
  int Min_ = 0;
  int Max_ = 100;
  int Position_ = 0;
};

}  // namespace veltrix

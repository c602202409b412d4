#include "UpDown.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace veltrix {

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  // One press is one step and at most one command: an arrow held down does
  // not repeat, so commands can never pile up behind the first.
  button->setAutoRepeat(false);
  // The spinner takes the focus as a whole, not arrow by arrow.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent),
      Up_(MakeArrow(this, Qt::UpArrow)),
      Down_(MakeArrow(this, Qt::DownArrow)) {
  setFocusPolicy(Qt::TabFocus);
  connect(Up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(Down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetRange(int min, int max) {
  Min_ = min;
  Max_ = std::max(min, max);
  SetPosition(Position_);
}

void TUpDown::SetPosition(int position) {
  Position_ = std::clamp(position, Min_, Max_);
}

void TUpDown::Step(int delta) {
  const int next = std::clamp(Position_ + delta, Min_, Max_);
  if (next == Position_) return;
  Position_ = next;
  emit Click();
}

void TUpDown::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      Step(+1);
      break;
    case Qt::Key_Down:
      Step(-1);
      break;
    default:
      // Enter and the rest go on to the window.
      QWidget::keyPressEvent(event);
  }
}

void TUpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutArrows();
}

void TUpDown::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  LayoutArrows();
  update();
}

void TUpDown::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  LayoutArrows();
  update();
}

void TUpDown::LayoutArrows() {
  const QRect area = hasFocus() ? rect().adjusted(1, 1, -1, -1) : rect();
  const int upper = area.height() / 2;
  Up_->setGeometry(area.x(), area.y(), area.width(), upper);
  Down_->setGeometry(area.x(), area.y() + upper, area.width(), area.height() - upper);
}

void TUpDown::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Highlight));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace veltrix

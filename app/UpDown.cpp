/*
 * Runs a spinner whose arrows, keys and assistive technology all go through Step, which clamps the
 * move, stores it, tells accessibility and then raises Click. SetRange and SetPosition change the
 * position without either notice. The accessible object, made by a factory registered with Qt,
 * reads the widget directly and keeps no copy of the value. Gaining or losing the focus lays the
 * arrows out again, which frees or takes back the edge where paintEvent draws the frame.
 */
#include "UpDown.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// Adds a value and two step actions to what QAccessibleWidget already provides for a widget.
class TUpDownAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TUpDownAccessible(TUpDown* spinner) : QAccessibleWidget(spinner, QAccessible::SpinBox) {}

  // Qt finds the value interface by asking here; inheriting from it is not enough, since the base
  // class does not know of it.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return QString::number(Spinner()->Position());
    return QAccessibleWidget::text(type);
  }

  QVariant currentValue() const override { return Spinner()->Position(); }
  // Passes the difference to Step, so a value set from outside acts like a click: going from 3 to
  // 7 is Step(4) and raises Click once.
  void setCurrentValue(const QVariant& value) override {
    Spinner()->Step(value.toInt() - Spinner()->Position());
  }
  QVariant maximumValue() const override { return Spinner()->Maximum(); }
  QVariant minimumValue() const override { return Spinner()->Minimum(); }
  QVariant minimumStepSize() const override { return 1; }

  QStringList actionNames() const override {
    return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == increaseAction())
      Spinner()->Step(+1);
    else if (name == decreaseAction())
      Spinner()->Step(-1);
    else
      QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == increaseAction()) return {QStringLiteral("Up")};
    if (name == decreaseAction()) return {QStringLiteral("Down")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }

 private:
  TUpDown* Spinner() const { return static_cast<TUpDown*>(widget()); }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
  // Compares with the meta-object's own name, which includes the namespace. Returning nullptr
  // leaves every other object to Qt's remaining factories.
  if (className == QLatin1String(TUpDown::staticMetaObject.className()) && object->isWidgetType())
    return new TUpDownAccessible(static_cast<TUpDown*>(object));
  return nullptr;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent),
      Up_(MakeArrow(this, Qt::UpArrow)),
      Down_(MakeArrow(this, Qt::DownArrow)) {
  // A static local is initialised once, so the first spinner installs the factory and later ones
  // do not install it again.
  static const bool accessible = (QAccessible::installFactory(AccessibleFactory), true);
  static_cast<void>(accessible);
  Up_->setAccessibleName(QStringLiteral("Up"));
  Down_->setAccessibleName(QStringLiteral("Down"));
  setFocusPolicy(Qt::TabFocus);
  connect(Up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(Down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetRange(int min, int max) {
  Min_ = min;
  // std::clamp needs a lower bound no greater than the upper one, so SetRange(5, 2) becomes 5 to
  // 5. The position is then pulled into the new range without a Click.
  Max_ = std::max(min, max);
  SetPosition(Position_);
}

void TUpDown::SetPosition(int position) {
  Position_ = std::clamp(position, Min_, Max_);
}

void TUpDown::Step(int delta) {
  const int next = std::clamp(Position_ + delta, Min_, Max_);
  // At the maximum of 100, Step(1) clamps back to 100 and ends here, with no notice and no Click.
  if (next == Position_) return;
  // Stored before the notices go out, because accessibility clients and Click's receivers may read
  // Position in response.
  Position_ = next;
  QAccessibleValueChangeEvent changed(this, Position_);
  QAccessible::updateAccessibility(&changed);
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
  // With an odd height the lower arrow gets the extra pixel: 23 splits into 11 and 12, leaving no
  // gap.
  const int upper = area.height() / 2;
  Up_->setGeometry(area.x(), area.y(), area.width(), upper);
  Down_->setGeometry(area.x(), area.y() + upper, area.width(), area.height() - upper);
}

void TUpDown::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Highlight));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
  // reduced to keep the right and bottom edges inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace veltrix

#include "ExpressionEdit.h"

#include <QKeyEvent>
#include <cstdio>
#include <vector>

namespace veltrix {

namespace {

// A line the field can take and run as an expression.
bool Offered(const QString& line, int maxLength) {
  const QString trimmed = line.trimmed();
  return !trimmed.isEmpty() && !trimmed.startsWith(u':') && !trimmed.startsWith(u'#') &&
         line.size() <= maxLength;
}

}  // namespace

TExpressionEdit::TExpressionEdit(const std::string& historyPath, QWidget* parent)
    : QLineEdit(parent), History_(historyPath) {}

QStringList TExpressionEdit::Recalled() {
  std::vector<std::string> lines;
  // An unreadable file offers nothing of its own; this run's texts remain.
  if (!History_.Path().empty()) History_.Read(lines);
  QStringList texts;
  const auto add = [&](const QString& text) {
    if (Offered(text, maxLength()) && (texts.isEmpty() || texts.back() != text)) texts.append(text);
  };
  for (const std::string& line : lines) add(QString::fromStdString(line));
  for (const QString& text : Unsaved_) add(text);
  return texts;
}

void TExpressionEdit::Remember(const QString& text) {
  Walk_.clear();
  if (text.trimmed().isEmpty()) return;
  if (!History_.Path().empty() && Unsaved_.isEmpty() && History_.Append(text.toStdString()))
    return;
  if (Unsaved_.isEmpty() || Unsaved_.back() != text) Unsaved_.append(text);
  if (Unsaved_.size() > static_cast<qsizetype>(HistoryLimit)) Unsaved_.removeFirst();
  if (History_.Path().empty() || Warned_) return;
  Warned_ = true;
  std::fprintf(stderr, "veltrix: cannot write history '%s': %s\n", History_.Path().c_str(),
               History_.Error().c_str());
}

bool TExpressionEdit::Walk(int delta) {
  if (Walk_.isEmpty()) {
    if (delta > 0) return false;
    Walk_ = Recalled();
    // The field still holds the last command's text: that is the newest entry.
    if (!Walk_.isEmpty() && Walk_.back() == text()) Walk_.removeLast();
    Walk_.append(text());
    Place_ = static_cast<int>(Walk_.size()) - 1;
  }
  const int next = Place_ + delta;
  if (next < 0 || next >= Walk_.size()) return false;
  Walk_[Place_] = text();
  Place_ = next;
  setText(Walk_[Place_]);
  // Back at the text being edited: the next Up reads the file anew.
  if (Place_ == Walk_.size() - 1) Walk_.clear();
  return true;
}

void TExpressionEdit::keyPressEvent(QKeyEvent* event) {
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    Walk(event->key() == Qt::Key_Up ? -1 : +1);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace veltrix

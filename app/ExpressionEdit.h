// TExpressionEdit is the expression field, Edit1: a line edit whose Up and
// Down walk back and forth through the texts of earlier commands, newest
// first, as in a terminal. The texts are those of the history file that
// veltrix-cli's interactive sessions share (HistoryFile.h): each command's
// text goes there when it starts, and each walk reads the file anew, so a
// line typed in either is found in both. Lines the field cannot take are
// left out: session commands (":..."), comments ("#...") and lines longer
// than its 250 characters. Within a walk, the text being edited is its
// newest entry, an entry edited keeps the edit until the walk ends, and
// moving the cursor, selecting or clicking keeps the place. Besides the
// walk it keeps the texts the file could not take, so that they are still
// recalled in this run.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <string>

#include "HistoryFile.h"

namespace veltrix {

class TExpressionEdit : public QLineEdit {
  Q_OBJECT

 public:
  // An empty path keeps the texts of this run only.
  explicit TExpressionEdit(const std::string& historyPath, QWidget* parent = nullptr);

  // A command starts with this text: it is kept, and the walk starts over.
  void Remember(const QString& text);
  // The texts a walk offers now, oldest first.
  QStringList Recalled();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Moves by delta places in the walk, -1 toward the oldest; false at an end.
  bool Walk(int delta);

  THistoryFile History_;
  QStringList Unsaved_;
  bool Warned_ = false;
  // The walk: the texts offered, oldest first, then the text being edited
  // when it began. Empty when no walk is under way.
  QStringList Walk_;
  int Place_ = 0;
};

}  // namespace veltrix

// What the window tests share: the application on the offscreen platform, a
// window that records its message boxes instead of showing them, a fixture
// that finds the controls by their design names and waits for a command to
// end, and a helper that answers a real box as a person would.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Format.h"
#include "MathApplication.h"
#include "UpDown.h"

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace veltrix {

// Long enough for any command of the tests on a loaded machine under the
// sanitizers; a command that hangs fails the test instead of the run.
inline constexpr int CommandTimeoutMs = 120000;

inline QApplication& App() {
  // The windows' recall keeps its file here, away from the user's own.
  static const bool stateHome = [] {
    static QTemporaryDir folder;
    return qputenv("XDG_STATE_HOME", folder.path().toLocal8Bit());
  }();
  static_cast<void>(stateHome);
  static int argc = 1;
  static char name[] = "window_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

struct TBox {
  std::string text;
  std::string caption;
  bool error;
  bool operator==(const TBox&) const = default;
};

inline void PrintTo(const TBox& box, std::ostream* out) {
  *out << (box.error ? "error box " : "box ") << box.caption << ": " << box.text;
}

// The window with its message boxes recorded instead of shown.
class TRecordingForm : public TForm1 {
 public:
  using TForm1::TForm1;
  std::vector<TBox> Boxes;
  void ShowMessage(const std::string& text, const std::string& caption) override {
    Boxes.push_back({text, caption, false});
  }
  void ShowErrorBox(const std::string& text) override { Boxes.push_back({text, "", true}); }
};

// Runs the event loop until the condition holds, false after the time
// limit. Unlike a loop of short sleeps it serves a command's calls to the
// window the moment they come.
inline bool Eventually(const std::function<bool()>& condition,
                       int timeoutMs = CommandTimeoutMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
  poll.start();
  return loop.exec() == 0;
}

// Waits until the command that the last input started has ended; at once
// when none runs.
inline bool CommandEnds(const TForm1& form) {
  return Eventually([&] { return !form.CommandRunning(); });
}

template <class Form = TRecordingForm>
class TWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    form = std::make_unique<Form>(QStringLiteral(VELTRIX_TEST_PICTURE));
  }

  template <class W = QWidget>
  W* Control(const char* name) const {
    auto* widget = form->template findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
  QString GridRow(int row) const {
    return Control<QTableWidget>("StringGrid1")->item(row, 0)->text();
  }
  TUpDown* Spinner() const { return Control<TUpDown>("UpDown1"); }
  QString Answer() const { return Edit("Edit5")->text(); }
  static QString Real(double x, int decimals) {
    return QString::fromStdString(FormatReal(x, decimals));
  }
  void ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  // Evaluate clicked, and the command it started run to its end.
  void ClickEvaluate() {
    QTest::mouseClick(Control("Button1"), Qt::LeftButton);
    ASSERT_TRUE(CommandEnds(*form));
  }

  std::unique_ptr<Form> form;
};

// Waits in the box's own event loop until a message box is up, checks it and
// presses its OK button, as a person would.
inline void AnswerNextBox(std::function<void(QMessageBox*)> check) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll->stop();
    poll->deleteLater();
    check(box);
    box->button(QMessageBox::Ok)->click();
  });
  poll->start();
}

}  // namespace veltrix

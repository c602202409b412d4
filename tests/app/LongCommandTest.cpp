// The window while a command runs on its worker: the spinner and the boxes
// start no second command, a long command leaves the event loop running and
// shows its progress, Cancel, Esc and closing end it, input made meanwhile is
// dropped, and every command gives what it gives on the window's own thread.
#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMovie>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWindow>
#include <array>
#include <bit>
#include <cfenv>
#include <chrono>
#include <cstdint>

#include "GifImage.h"
#include "ProgressPanel.h"
#include "WindowSupport.h"

namespace veltrix {
namespace {

using namespace std::chrono_literals;

// About 50 microseconds a repetition: two billion of them would take days.
constexpr const char* Integral = "simpson(sin(x), 0, pi, 1000, x)";
constexpr const char* Endless = "2000000000";
// A single repetition of two billion samples: minutes at least.
constexpr const char* LongIntegral = "simpson(sin(x), 0, pi, 1000000000, x)";

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A click as the window system delivers it: to the window, over the control.
void SystemClick(QWidget* control, bool twice = false) {
  QWindow* window = control->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint at = control->mapTo(control->window(), control->rect().center());
  if (twice)
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
  else
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// The stored result of one command run on this thread, with no worker.
double DirectRealResult(const char* expression) {
  TRecordingForm form(QString{});
  form.SetFieldText(TField::fdExpression, expression);
  TEvaluateCommand command;
  command.Evaluate(form);
  return command.RealResult();
}

template <class Form>
class TLongFixture : public TWindowFixture<Form> {
 protected:
  using Base = TWindowFixture<Form>;

  TProgressPanel* Panel() const { return Base::template Control<TProgressPanel>("ProgressPanel"); }
  QMovie* Picture() const { return Base::template Control<TGIFImage>("GIFImage1")->Movie(); }

  // Starts the command with Evaluate and waits until it is at work.
  void StartWithEvaluate(const char* expression, const char* count) {
    Base::form->SetFieldText(TField::fdExpression, expression);
    Base::form->SetFieldText(TField::fdRepeatCount, count);
    QTest::mouseClick(Base::Control("Button1"), Qt::LeftButton);
    ASSERT_TRUE(Base::form->CommandRunning());
  }
  // Waits for the panel and its first report of the repetitions done.
  void WaitForReport(const char* total) {
    ASSERT_TRUE(Eventually([&] { return Panel()->isVisible(); }));
    const QRegularExpression counted(QStringLiteral("^(\\d+) of %1 repetitions? done$").arg(total));
    ASSERT_TRUE(Eventually([&] { return counted.match(Panel()->CountLine()).hasMatch(); }))
        << Panel()->CountLine().toStdString();
  }
};

using LongCommand = TLongFixture<TRecordingForm>;
using LongCommandWithBoxes = TLongFixture<TForm1>;

TEST_F(LongCommand, AHeldArrowStepsOnceAndStartsOneCommand) {
  Control<QCheckBox>("CheckBox1")->setChecked(true);
  form->SetFieldText(TField::fdExpression, "1/8");
  QToolButton* up = Spinner()->UpButton();
  QTest::mousePress(up, Qt::LeftButton);
  // Long enough for a repeating arrow to have fired several times.
  QTest::qWait(1500);
  QTest::mouseRelease(up, Qt::LeftButton);
  ASSERT_TRUE(CommandEnds(*form));
  QTest::qWait(100);
  EXPECT_EQ(Spinner()->Position(), 4);
  ASSERT_EQ(form->Boxes.size(), 1u);
  EXPECT_EQ(form->Boxes[0].caption, "Evaluation Time");
  EXPECT_EQ(Answer(), Real(0.125, 4));
}

TEST_F(LongCommandWithBoxes, ABoxHoldsTheCommandAndTakesNoOtherInputAway) {
  ShowActive();
  form->SetFieldText(TField::fdValue1, "x");
  form->SetFieldText(TField::fdExpression, "x+1");
  int boxes = 0;
  // Answers every box, so a second command could not hang the test.
  QTimer answerer;
  answerer.setInterval(10);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    answerer.stop();
    ++boxes;
    EXPECT_EQ(box->text(), QStringLiteral("Bad variable 1"));
    // The command waits for OK: the field still reads what the user typed.
    EXPECT_EQ(Edit("Edit2")->text(), QStringLiteral("x"));
    EXPECT_TRUE(form->CommandRunning());
    EXPECT_FALSE(form->Computing());
    // Waiting on a box is not computing: the usual cursor, the picture plays.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Picture()->state(), QMovie::Running);
    // The spinner and Evaluate start nothing while the box is open.
    QTest::mouseClick(Spinner()->UpButton(), Qt::LeftButton);
    QTest::keyClick(Spinner(), Qt::Key_Up);
    QTest::mouseClick(Control("Button1"), Qt::LeftButton);
    QTest::keyClick(Edit("Edit1"), Qt::Key_Return);
    EXPECT_EQ(Spinner()->Position(), 4);
    box->button(QMessageBox::Ok)->click();
    answerer.start();
  });
  answerer.start();

  QTest::mouseClick(Spinner()->UpButton(), Qt::LeftButton);
  ASSERT_TRUE(CommandEnds(*form));
  QTest::qWait(300);
  answerer.stop();
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(form->CommandRunning());
  EXPECT_EQ(Spinner()->Position(), 4);
  EXPECT_EQ(Edit("Edit2")->text(), QStringLiteral("Error"));
  EXPECT_EQ(Answer(), Real(1, 4));
}

enum class TEnding { enCancelButton, enEscInAField, enEscOnTheSpinner, enClose };

struct TCancelCase {
  const char* name;
  const char* expression;
  const char* count;
  TEnding ending;
  const char* timeLine;  // the pattern of the panel's time line
  bool stores;           // a repetition completed before the cancel
};

void PrintTo(const TCancelCase& c, std::ostream* out) { *out << c.name; }

class Cancelling : public LongCommand, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(Cancelling, EndsTheCommandWithNoAnswerAndRowOneSaysWhy) {
  const TCancelCase& c = GetParam();
  ShowActive();
  // A stored result, an answer and a title row from earlier commands.
  form->SetFieldText(TField::fdExpression, "5");
  ClickEvaluate();
  form->SetFieldText(TField::fdExpression, "(1 2)");
  ClickEvaluate();
  ASSERT_EQ(GridRow(0), QStringLiteral("Parsing errors"));

  StartWithEvaluate(c.expression, c.count);
  // At once: the busy cursor and the picture paused, but no panel yet.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  EXPECT_EQ(Picture()->state(), QMovie::Paused);
  EXPECT_FALSE(Panel()->isVisible());
  // The event loop runs: a timer of the test fires while the command computes.
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  ASSERT_TRUE(Eventually([&] { return fired; }));
  EXPECT_TRUE(form->Computing());

  WaitForReport(c.count);
  if (c.stores) {
    const auto done = QRegularExpression(QStringLiteral("^(\\d+) ")).match(Panel()->CountLine());
    EXPECT_GE(done.captured(1).toLongLong(), 1);
  }
  ASSERT_TRUE(Eventually([&] { return !Panel()->TimeLine().isEmpty(); }));
  EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.timeLine)).match(Panel()->TimeLine()).hasMatch())
      << Panel()->TimeLine().toStdString();

  switch (c.ending) {
    case TEnding::enCancelButton:
      SystemClick(Panel()->CancelButton());
      break;
    case TEnding::enEscInAField:
      QTest::keyClick(Edit("Edit1"), Qt::Key_Escape);
      break;
    case TEnding::enEscOnTheSpinner:
      Spinner()->setFocus();
      QTest::keyClick(Spinner(), Qt::Key_Escape);
      break;
    case TEnding::enClose:
      form->close();
      // Closed at once, the command still on its way out.
      EXPECT_FALSE(form->isVisible());
      break;
  }
  ASSERT_TRUE(CommandEnds(*form));

  EXPECT_EQ(Answer(), Real(5, 3));
  // No title of an earlier command stands above the cancel.
  EXPECT_EQ(GridRow(0), QString());
  EXPECT_EQ(GridRow(1), QStringLiteral("Evaluation cancelled"));
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(GridRow(row), QString()) << row;
  EXPECT_TRUE(form->Boxes.empty());
  // The repetitions that completed stored their result; the interrupted one did not.
  EXPECT_EQ(Bits(form->Command().RealResult()),
            Bits(c.stores ? DirectRealResult(c.expression) : 5.0));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(Panel()->isVisible());
  if (c.ending == TEnding::enClose) return;

  EXPECT_EQ(Picture()->state(), QMovie::Running);
  // The window takes its input again.
  form->SetFieldText(TField::fdRepeatCount, "1");
  form->SetFieldText(TField::fdExpression, "2");
  ClickEvaluate();
  EXPECT_EQ(Answer(), Real(2, 3));
  EXPECT_EQ(GridRow(1), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Cancelling,
    ::testing::Values(
        TCancelCase{"CancelButton", Integral, Endless, TEnding::enCancelButton,
                    "^About \\d+ h \\d+ min left$", true},
        TCancelCase{"EscInAField", Integral, Endless, TEnding::enEscInAField,
                    "^About .+ left$", true},
        TCancelCase{"EscOnTheSpinner", Integral, Endless, TEnding::enEscOnTheSpinner,
                    "^About .+ left$", true},
        TCancelCase{"Close", Integral, Endless, TEnding::enClose, "^About .+ left$", true},
        // One long integral reports and stops from inside its sampling.
        TCancelCase{"InsideTheOnlyRepetition", LongIntegral, "1", TEnding::enCancelButton,
                    "^About .+ left$", false},
        TCancelCase{"CloseInsideTheOnlyRepetition", LongIntegral, "1", TEnding::enClose,
                    "^About .+ left$", false}));

TEST_F(LongCommand, KeysAndClicksDuringARunStartNothingThenOrAfterwards) {
  ShowActive();
  // A command that ran to its end would show the time box.
  Control<QCheckBox>("CheckBox1")->setChecked(true);
  StartWithEvaluate(Integral, Endless);
  ASSERT_TRUE(Eventually([&] { return Panel()->isVisible(); }));

  QLineEdit* expression = Edit("Edit1");
  QTest::keyClicks(expression, "+9");
  QTest::keyClick(expression, Qt::Key_Return);
  QTest::keyClick(expression, Qt::Key_Backspace);
  QTest::keyClick(expression, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(expression, Qt::Key_Tab);
  QTest::keyClick(Edit("Edit2"), Qt::Key_E, Qt::AltModifier);
  QTest::keyClick(form.get(), Qt::Key_Enter, Qt::KeypadModifier);
  SystemClick(Control("Button1"));
  SystemClick(Edit("Edit2"), true);
  SystemClick(Spinner()->UpButton());
  SystemClick(Spinner()->DownButton());
  SystemClick(Control<QGroupBox>("RadioGroup1")->findChildren<QRadioButton*>().at(1));
  SystemClick(Control("CheckBox1"));
  // Sent to the controls themselves, past the window: dropped all the same.
  QTest::keyClick(Control("Button1"), Qt::Key_Space);
  QTest::mouseClick(Spinner()->UpButton(), Qt::LeftButton);
  QTest::keyClick(Spinner(), Qt::Key_Up);
  QTest::keyClick(Edit("Edit6"), Qt::Key_0);
  EXPECT_TRUE(form->CommandRunning());

  QTest::keyClick(expression, Qt::Key_Escape);
  ASSERT_TRUE(CommandEnds(*form));
  // Time for anything held back, such as the delayed click of an access key.
  QTest::qWait(500);
  EXPECT_FALSE(form->CommandRunning());
  EXPECT_TRUE(form->Boxes.empty());
  EXPECT_EQ(expression->text(), QString::fromLatin1(Integral));
  EXPECT_EQ(Edit("Edit2")->text(), QStringLiteral("0"));
  EXPECT_EQ(Edit("Edit6")->text(), QString::fromLatin1(Endless));
  // Evaluate, which was clicked.
  EXPECT_EQ(QApplication::focusWidget(), Control("Button1"));
  EXPECT_EQ(Spinner()->Position(), 3);
  EXPECT_EQ(form->Mode(), TNumberMode::nmReal);
  EXPECT_TRUE(form->MeasureTime());
  EXPECT_EQ(GridRow(1), QStringLiteral("Evaluation cancelled"));
  EXPECT_EQ(Answer(), QStringLiteral("0"));
}

// The controls look as they behave: disabled while the command runs, and
// given back as they were, the focus and a field's selection included.
TEST_F(LongCommand, TheControlsShowDisabledWhileACommandRunsAndComeBackAsTheyWere) {
  ShowActive();
  const char* const inputs[] = {"Edit1", "Edit2", "Edit3",  "Edit4",       "Edit5",   "Edit6",
                                "Edit7", "CheckBox1", "RadioGroup1", "Button1", "UpDown1"};
  form->SetFieldText(TField::fdExpression, Integral);
  form->SetFieldText(TField::fdRepeatCount, Endless);
  form->SetFieldText(TField::fdLetters, "xyz");
  QLineEdit* letters = Edit("Edit7");
  letters->setFocus();
  letters->setSelection(3, -2);  // "yz", selected from its end
  QTest::keyClick(letters, Qt::Key_Return);
  ASSERT_TRUE(form->CommandRunning());
  for (const char* name : inputs) EXPECT_FALSE(Control(name)->isEnabled()) << name;
  EXPECT_TRUE(Control("StringGrid1")->isEnabled());
  // A field whose text is black shows the same disabled colour as the rest.
  for (const char* name : {"Edit1", "Edit2", "Edit4"})
    EXPECT_EQ(Edit(name)->palette().color(QPalette::Disabled, QPalette::Text),
              Edit("Edit3")->palette().color(QPalette::Disabled, QPalette::Text))
        << name;
  EXPECT_EQ(QApplication::focusWidget(), nullptr);

  QTest::keyClick(form.get(), Qt::Key_Escape);
  ASSERT_TRUE(CommandEnds(*form));
  for (const char* name : inputs) EXPECT_TRUE(Control(name)->isEnabled()) << name;
  EXPECT_EQ(QApplication::focusWidget(), letters);
  EXPECT_EQ(letters->selectedText(), QStringLiteral("yz"));
  EXPECT_EQ(letters->cursorPosition(), 1);

  // The focus on a mode, inside the radio group, as well.
  auto* complex = Control("RadioGroup1")->findChildren<QRadioButton*>().at(1);
  complex->setFocus();
  QTest::keyClick(complex, Qt::Key_Return);
  ASSERT_TRUE(form->CommandRunning());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  ASSERT_TRUE(CommandEnds(*form));
  EXPECT_EQ(QApplication::focusWidget(), complex);
}

// Clicks as the window system delivers them reach each field, the
// expression field over its panel included.
TEST_F(LongCommand, AClickPutsTheFocusInEachField) {
  ShowActive();
  for (const char* name : {"Edit1", "Edit7", "Edit2", "Edit3", "Edit4", "Edit6", "Edit5"}) {
    SystemClick(Edit(name));
    EXPECT_EQ(QApplication::focusWidget(), Edit(name)) << name;
  }
}

// One long repetition of nested integrals: the bar fills with the samples of
// the outer one, the time left comes from them, and the count is singular.
TEST_F(LongCommand, ASingleLongRepetitionShowsHowFarItsOuterIntegralHasCome) {
  ShowActive();
  form->SetFieldText(TField::fdLetters, "xy");
  StartWithEvaluate("simpson(simpson(sin(x*y),0,pi,10000,x),0,1,1000000,y)", "1");
  WaitForReport("1");
  EXPECT_EQ(Panel()->CountLine(), QStringLiteral("0 of 1 repetition done"));
  auto* bar = Panel()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  const int first = bar->value();
  ASSERT_TRUE(Eventually([&] { return bar->value() > first; }, 60000)) << first;
  EXPECT_LT(bar->value(), bar->maximum());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^About .+ left$")).match(Panel()->TimeLine()).hasMatch())
      << Panel()->TimeLine().toStdString();
  EXPECT_EQ(form->FirstProgress(), 500ms) << "the first counts come as the panel shows";
  QTest::keyClick(form.get(), Qt::Key_Escape);
  ASSERT_TRUE(CommandEnds(*form));
}

// xdotool windowclose destroys the X window, which the display then reports.
TEST_F(LongCommand, AWindowTheDisplayDestroysEndsItsCommandAndClosesAsItWould) {
  ShowActive();
  StartWithEvaluate(Integral, Endless);
  xcb_destroy_notify_event_t destroyed{};
  destroyed.response_type = XCB_DESTROY_NOTIFY;
  destroyed.event = destroyed.window = static_cast<xcb_window_t>(form->winId());
  qintptr result = 0;
  QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"),
                                                          &destroyed, &result);
  ASSERT_TRUE(CommandEnds(*form));
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(GridRow(1), QStringLiteral("Evaluation cancelled"));
}

TEST_F(LongCommand, DestroyingTheWindowCancelsAndWaitsForTheCommand) {
  ShowActive();
  StartWithEvaluate(Integral, Endless);
  ASSERT_TRUE(Eventually([&] { return Panel()->isVisible(); }));
  form.reset();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(LongCommand, TheAnswerShowsFromItsFirstCharacter) {
  ShowActive();
  Control<QGroupBox>("RadioGroup1")->findChildren<QRadioButton*>().at(1)->click();
  form->SetFieldText(TField::fdLetters, "xy");
  form->SetFieldText(TField::fdValue1, "-123456.789");
  form->SetFieldText(TField::fdValue2, "-654321.123");
  form->SetFieldText(TField::fdExpression, "x+y*i");
  for (int i = 0; i < 6; ++i) {
    QTest::mouseClick(Spinner()->UpButton(), Qt::LeftButton);
    ASSERT_TRUE(CommandEnds(*form));
  }
  QLineEdit* answer = Edit("Edit5");
  ASSERT_EQ(answer->text(), QStringLiteral("-123456.789000000-654321.123000000 * i"));
  ASSERT_GT(answer->fontMetrics().horizontalAdvance(answer->text()), answer->width());
  // Painted, so that the field has scrolled to wherever its cursor stands.
  answer->repaint();
  EXPECT_EQ(answer->cursorPosition(), 0);
  const QRect cursor = answer->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_LT(cursor.left(), answer->width() / 4);
}

// The same command in a window of the same fields, run by the window on its
// worker and run directly on this thread, to the bit.
struct TSameCase {
  const char* name;
  TNumberMode mode;
  const char* expression;
  const char* letters;
  std::array<const char*, 3> values;
  const char* count;
  bool measure;
  int rounding;  // of the window's thread while both run
};

void PrintTo(const TSameCase& c, std::ostream* out) { *out << c.name; }

class SameResults : public ::testing::TestWithParam<TSameCase> {
 protected:
  static void Fill(TForm1& form, const TSameCase& c) {
    form.findChild<QGroupBox*>(QStringLiteral("RadioGroup1"))
        ->findChildren<QRadioButton*>()
        .at(c.mode == TNumberMode::nmReal ? 0 : 1)
        ->setChecked(true);
    form.SetFieldText(TField::fdExpression, c.expression);
    form.SetFieldText(TField::fdLetters, c.letters);
    form.SetFieldText(TField::fdValue1, c.values[0]);
    form.SetFieldText(TField::fdValue2, c.values[1]);
    form.SetFieldText(TField::fdValue3, c.values[2]);
    form.SetFieldText(TField::fdRepeatCount, c.count);
    form.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(c.measure);
  }
  static std::vector<std::string> Shown(const TRecordingForm& form) {
    std::vector<std::string> shown;
    for (const TField field : {TField::fdAnswer, TField::fdValue1, TField::fdValue2,
                               TField::fdValue3})
      shown.push_back(form.FieldText(field));
    auto* grid = form.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    for (int row = 0; row <= 5; ++row) shown.push_back(grid->item(row, 0)->text().toStdString());
    for (TBox box : form.Boxes) {
      // The time differs from run to run; its box does not.
      if (box.caption == "Evaluation Time") box.text = box.text.substr(box.text.find(' '));
      shown.push_back((box.error ? "error box " : "box ") + box.caption + ": " + box.text);
    }
    return shown;
  }
};

TEST_P(SameResults, OnTheWorkerAsOnTheWindowsThread) {
  const TSameCase& c = GetParam();
  App();
  TRecordingForm worked(QString{});
  TRecordingForm direct(QString{});
  Fill(worked, c);
  Fill(direct, c);
  TEvaluateCommand command;

  const int rounding = std::fegetround();
  std::fesetround(c.rounding);
  // The window's thread raises every fault flag while the worker computes:
  // the command reads its own thread's flags only.
  QTimer noise;
  noise.setInterval(0);
  QObject::connect(&noise, &QTimer::timeout, [] { std::feraiseexcept(FE_ALL_EXCEPT); });
  noise.start();
  worked.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  const bool ended = CommandEnds(worked);
  noise.stop();
  std::feclearexcept(FE_ALL_EXCEPT);
  command.Evaluate(direct);
  std::fesetround(rounding);
  ASSERT_TRUE(ended);

  EXPECT_EQ(Shown(worked), Shown(direct));
  EXPECT_EQ(Bits(worked.Command().RealResult()), Bits(command.RealResult()));
  EXPECT_EQ(Bits(worked.Command().ComplexResult().re), Bits(command.ComplexResult().re));
  EXPECT_EQ(Bits(worked.Command().ComplexResult().im), Bits(command.ComplexResult().im));
  EXPECT_EQ(worked.Command().RepeatCount(), command.RepeatCount());
}

constexpr TNumberMode RealMode = TNumberMode::nmReal;
constexpr TNumberMode ComplexMode = TNumberMode::nmComplex;
constexpr int Nearest = FE_TONEAREST;

std::string Nested(int depth) {
  return std::string(depth, '(') + "2" + std::string(depth, ')');
}
const std::string DeepValue = Nested(900);

INSTANTIATE_TEST_SUITE_P(
    Commands, SameResults,
    ::testing::Values(
        TSameCase{"Integral", RealMode, Integral, "x", {"0", "0", "0"}, "3000", false, Nearest},
        TSameCase{"Timed", RealMode, "x*y+z", "xyz", {"1.5", "-2", "1/3"}, "10", true, Nearest},
        TSameCase{"GuardedFault", RealMode, "ln(x)+1/0", "x", {"-1", "0", "0"}, "2", false,
                  Nearest},
        TSameCase{"InvalidOperation", RealMode, "round(10000000000)", "x", {"0", "0", "0"}, "1",
                  false, Nearest},
        TSameCase{"Overflow", RealMode, "x*x", "x", {"1e200", "0", "0"}, "1", false, Nearest},
        TSameCase{"BadValues", RealMode, "x+y", "xy", {"y", "", "2"}, "1", true, Nearest},
        TSameCase{"ParseErrors", RealMode, "(1 2", "x", {"0", "0", "0"}, "1", false, Nearest},
        TSameCase{"NoRepetition", RealMode, "7", "x", {"0", "0", "0"}, "0", false, Nearest},
        TSameCase{"DeepValue", RealMode, "x/3", "x", {DeepValue.c_str(), "0", "0"}, "1", false,
                  Nearest},
        TSameCase{"UpwardRounding", RealMode, "x/3+sqrt(2)", "x", {"1", "0", "0"}, "1", false,
                  FE_UPWARD},
        TSameCase{"DownwardRounding", RealMode, Integral, "x", {"0", "0", "0"}, "5", false,
                  FE_DOWNWARD},
        TSameCase{"ComplexIntegral", ComplexMode, "simpson(exp(i*x), 0, pi, 500, x)", "x",
                  {"0", "0", "0"}, "200", false, Nearest},
        TSameCase{"ComplexFunctions", ComplexMode, "ln(x)*sqrt(y)/(x-i)", "xy",
                  {"-2+i", "3*i", "0"}, "3", true, Nearest},
        TSameCase{"ComplexFault", ComplexMode, "1/(x-x)+arg(0)", "x", {"i", "0", "0"}, "1", false,
                  Nearest},
        TSameCase{"ComplexUpward", ComplexMode, "x/3", "x", {"1+2*i", "0", "0"}, "1", false,
                  FE_UPWARD}));

TEST(ProgressTextTest, CountsTheRepetitionsAndTellsTheTimeLeft) {
  const struct {
    std::int64_t done;
    std::int64_t total;
    double part;
    std::chrono::milliseconds elapsed;
    const char* time;
  } cases[] = {
      {0, 1, 0, 12300ms, "12 s so far"},  // whole seconds gone, not begun ones
      {0, 1, 0, 2999ms, "2 s so far"},
      {0, 5, 0, 0ms, "0 s so far"},
      {0, 1, 0.25, 2300ms, "About 7 s left"},  // a quarter of the one repetition
      {0, 1, 0.999, 60000ms, "About 1 s left"},
      {1, 3, 0, 1000ms, "About 2 s left"},
      {1, 3, 0.5, 1500ms, "About 2 s left"},
      {10, 100, 0, 2000ms, "About 18 s left"},
      {1, 61, 0, 1000ms, "About 1 min 0 s left"},
      {1000, 331000, 0, 1000ms, "About 5 min 30 s left"},
      {57000, 2147483647, 0, 1000ms, "About 10 h 27 min left"},
      {100, 100, 0, 5000ms, "Almost done"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeText(c.done, c.total, c.part, c.elapsed), QString::fromLatin1(c.time))
        << c.done << " " << c.part << " " << c.elapsed.count();
  }
  EXPECT_EQ(RepetitionsText(12345, 300000), QStringLiteral("12345 of 300000 repetitions done"));
  EXPECT_EQ(RepetitionsText(0, 1), QStringLiteral("0 of 1 repetition done"));
}

}  // namespace
}  // namespace veltrix

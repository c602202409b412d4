// The main window driven through its running widgets on the offscreen
// platform: the controls' places and fonts, the keyboard, the spinner, the repeat
// count, the grid and the picture. Message boxes are recorded, not shown.
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "EvalError.h"
#include "GifImage.h"
#include "WindowSupport.h"

namespace veltrix {
namespace {

using WindowTest = TWindowFixture<>;

TEST_F(WindowTest, StartsWithItsTitleSizeAndStartValues) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Veltrix  veltrix@example.org"));
  EXPECT_EQ(form->size(), QSize(453, 359));
  // Equal limits mean the window can't be resized, so the fixed coordinates the placement tests
  // compare stay valid.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  // The two hints are tested as one mask, so either bit alone fails the check.
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  EXPECT_EQ(Edit("Edit1")->text(), QString());
  EXPECT_EQ(Edit("Edit7")->text(), QStringLiteral("x"));
  for (const char* value : {"Edit2", "Edit3", "Edit4"}) EXPECT_EQ(Edit(value)->text(), "0");
  EXPECT_EQ(Edit("Edit6")->text(), QStringLiteral("1"));
  EXPECT_EQ(Answer(), QStringLiteral("0"));
  EXPECT_EQ(form->Mode(), TNumberMode::nmReal);
  EXPECT_EQ(form->Decimals(), 3);
  EXPECT_FALSE(form->MeasureTime());
  EXPECT_EQ(Control<QPushButton>("Button1")->text(), QStringLiteral("&Evaluate"));
  EXPECT_TRUE(Control<QPushButton>("Button1")->isDefault());
  auto* grid = Control<QTableWidget>("StringGrid1");
  // The dimensions are asserted, not just expected, because the loop below reads six rows and
  // would have nothing to read in a smaller grid.
  ASSERT_EQ(grid->rowCount(), 6);
  ASSERT_EQ(grid->columnCount(), 1);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(GridRow(row), QString()) << row;
  // The count is read at the first command or the first edit, not before.
  EXPECT_EQ(form->Command().RepeatCount(), 0);
  EXPECT_TRUE(form->Boxes.empty());
}

// One row of the placement table: a control's object name, the object name of its direct parent,
// and its rectangle as left, top, width and height in that parent's coordinates.
struct TPlacement {
  const char* name;
  const char* parent;
  QRect geometry;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the struct's
// namespace. Without it a failing case would be printed as raw bytes instead of the control's
// name.
void PrintTo(const TPlacement& p, std::ostream* os) { *os << p.name; }

// Joining the window fixture to the parameter interface gives each table row a test of its own,
// with a fresh fixture, so one misplaced control doesn't hide the rest.
class Placement : public WindowTest, public ::testing::WithParamInterface<TPlacement> {};

TEST_P(Placement, LiesAtItsPlaceInItsParent) {
  const TPlacement& p = GetParam();
  QWidget* control = Control(p.name);
  ASSERT_NE(control, nullptr);
  // The parent is checked as well because the geometry is relative to it. Edit2 at (176, 28)
  // inside Panel2 at (8, 53) lies at (184, 81) in the window; under another parent the same
  // numbers would mean another place.
  EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(p.parent));
  if (qobject_cast<QLabel*>(control) != nullptr) {
    // A label keeps its corner and height and may grow to its text.
    EXPECT_EQ(control->pos(), p.geometry.topLeft());
    EXPECT_EQ(control->height(), p.geometry.height());
    EXPECT_GE(control->width(), p.geometry.width());
  } else {
    EXPECT_EQ(control->geometry(), p.geometry);
  }
}

// Bevel1 surrounds GIFImage1 and StringGrid1 without being their parent: it spans 6 to 447 across
// and 232 to 353 down, while both of them are children of Form1 and use the window's coordinates.
INSTANTIATE_TEST_SUITE_P(
    Controls, Placement,
    ::testing::Values(TPlacement{"Bevel1", "Form1", {6, 232, 441, 121}},
                      TPlacement{"GIFImage1", "Form1", {32, 240, 121, 81}},
                      TPlacement{"Panel1", "Form1", {8, 8, 439, 41}},
                      TPlacement{"Label8", "Panel1", {16, 8, 130, 13}},
                      TPlacement{"Edit1", "Form1", {184, 13, 233, 24}},
                      TPlacement{"Panel2", "Form1", {8, 53, 439, 105}},
                      TPlacement{"Label1", "Panel2", {16, 9, 93, 16}},
                      TPlacement{"Label12", "Panel2", {310, 9, 107, 16}},
                      TPlacement{"Edit2", "Panel2", {176, 28, 121, 21}},
                      TPlacement{"Edit4", "Panel2", {176, 76, 121, 21}},
                      TPlacement{"Edit6", "Panel2", {328, 28, 65, 21}},
                      TPlacement{"Edit7", "Panel2", {176, 4, 121, 21}},
                      TPlacement{"CheckBox1", "Panel2", {328, 64, 97, 17}},
                      TPlacement{"Panel3", "Form1", {6, 163, 441, 65}},
                      TPlacement{"RadioGroup1", "Panel3", {8, 8, 81, 49}},
                      TPlacement{"Button1", "Panel3", {104, 16, 65, 41}},
                      TPlacement{"Edit5", "Panel3", {192, 28, 169, 21}},
                      TPlacement{"UpDown1", "Panel3", {400, 32, 16, 24}},
                      TPlacement{"StringGrid1", "Form1", {224, 240, 193, 105}}));

TEST_F(WindowTest, AsksForMsSansSerifAtEachControlsHeight) {
  // A false in the last column means that the text colour is left unchecked, not that it must
  // differ from black.
  const struct {
    const char* name;
    int pixels;
    bool black;
  } fonts[] = {{"Form1", 11, false},   {"Label8", 11, false}, {"Edit1", 13, true},
               {"Label1", 13, true},   {"Label12", 13, true}, {"Label9", 11, true},
               {"Edit2", 11, true},    {"Edit3", 11, false},  {"StringGrid1", 8, true}};
  for (const auto& f : fonts) {
    // The form is taken from the fixture because Control looks up the others by name. Wrapping the
    // literal in std::string compares the characters; two char pointers would compare addresses.
    QWidget* control = f.name == std::string("Form1") ? form.get() : Control(f.name);
    const QFont font = control->font();
    // families() returns what was asked for, not the font the system substituted, so the check
    // also holds where MS Sans Serif isn't installed. value(0) yields an empty string for an empty
    // list instead of reading past its end.
    EXPECT_EQ(font.families().value(0), QStringLiteral("MS Sans Serif")) << f.name;
    EXPECT_EQ(font.pixelSize(), f.pixels) << f.name;
    if (f.black) {
      EXPECT_EQ(control->palette().color(QPalette::Text), QColor(Qt::black)) << f.name;
    }
  }
}

TEST_F(WindowTest, GridHasOneWideColumnAndNoScrollBars) {
  auto* grid = Control<QTableWidget>("StringGrid1");
  // 200 pixels of cell and 1 of grid line, wider than the grid itself.
  EXPECT_EQ(grid->columnWidth(0), 201);
  EXPECT_GT(grid->columnWidth(0), grid->width());
  // Six rows of 17 pixels take 102 of the grid's 105, so all rows fit and no vertical scrolling is
  // needed.
  for (int row = 0; row < 6; ++row) EXPECT_EQ(grid->rowHeight(row), 17) << row;
  EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Without elision a message too wide for the view is cut at the edge instead of ending in dots.
  EXPECT_EQ(grid->textElideMode(), Qt::ElideNone);
}

TEST_F(WindowTest, TabVisitsTheControlsPanelByPanel) {
  // The window must be active first, since focusWidget() returns null while no window of the
  // application has the focus.
  ShowActive();
  // Thirteen entries for twelve stops: Edit1 comes again at the end to show that Tab wraps round.
  // The order isn't that of the numbers, as Edit7 comes before Edit2.
  const QStringList expected = {"Edit1", "Edit7",   "Edit2",       "Edit3",   "Edit4",
                                "Edit6", "CheckBox1", "Button1",   "Real",    "Edit5",
                                "UpDown1", "StringGrid1", "Edit1"};
  QStringList visited;
  for (int i = 0; i < expected.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    auto* radio = qobject_cast<QRadioButton*>(focus);
    // A radio button is recorded by its text. The list has just "Real" for the group, so Tab must
    // go on to Edit5 without stopping at the second item.
    visited << (radio != nullptr ? radio->text() : focus->objectName());
    // The key event is delivered before keyClick returns, so the next pass already sees the new
    // focus. The Tab after the last entry is sent too, but its result isn't recorded.
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  // Comparing the joined names makes a failure print the whole order at once, not just the first
  // difference.
  EXPECT_EQ(visited.join(' '), expected.join(' '));
}

TEST_F(WindowTest, EnterInAnyFieldRunsTheCommand) {
  ShowActive();
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7",
                           "CheckBox1", "Button1", "UpDown1", "StringGrid1"}) {
    form->SetFieldText(TField::fdExpression, "1+2");
    // The answer is overwritten before each run because the expected result is the same every
    // time; otherwise the 3 left by the previous control would pass for a new one.
    form->SetFieldText(TField::fdAnswer, "none");
    QWidget* control = Control(name);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    ASSERT_TRUE(CommandEnds(*form));
    EXPECT_EQ(Answer(), Real(3, 3)) << name;
  }
  // The keypad's Enter serves as well.
  form->SetFieldText(TField::fdAnswer, "none");
  // The keypad sends Key_Enter, a different key code from the Key_Return used above, so handling
  // one doesn't cover the other.
  QTest::keyClick(Edit("Edit2"), Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_TRUE(CommandEnds(*form));
  EXPECT_EQ(Answer(), Real(3, 3));
  EXPECT_TRUE(form->Boxes.empty());
}

TEST_F(WindowTest, AltEAndAClickRunTheCommand) {
  ShowActive();
  form->SetFieldText(TField::fdExpression, "2*3");
  Edit("Edit2")->setFocus();
  QTest::keyClick(Edit("Edit2"), Qt::Key_E, Qt::AltModifier);
  // An access key presses the button visibly, so the click comes a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Answer() == Real(6, 3); }, CommandTimeoutMs))
      << Answer().toStdString();
  // The wait for the answer has to come before this one. CommandEnds also succeeds when no command
  // was started, as the spinner test relies on, so alone it could return before the delayed click.
  ASSERT_TRUE(CommandEnds(*form));
  // Alt+E is the button's, not a letter typed into the field.
  EXPECT_EQ(Edit("Edit2")->text(), QStringLiteral("0"));

  // A new expression makes the expected answer differ from the 6 already shown, so the click must
  // have run the command.
  form->SetFieldText(TField::fdExpression, "7");
  ClickEvaluate();
  EXPECT_EQ(Answer(), Real(7, 3));
}

TEST_F(WindowTest, EscapeDoesNotCloseTheWindow) {
  ShowActive();
  // Escape is tried by both routes: through a field that may pass it up to its parents, and sent
  // to the window itself.
  QTest::keyClick(Edit("Edit1"), Qt::Key_Escape);
  QTest::keyClick(form.get(), Qt::Key_Escape);
  // A close put off to the event loop would take effect here, before visibility is checked.
  QApplication::processEvents();
  EXPECT_TRUE(form->isVisible());
}

TEST_F(WindowTest, SpinnerRunsTheCommandOnlyWhenItsPositionChanges) {
  TUpDown* spinner = Spinner();
  // An ASSERT inside a lambda leaves just the lambda: a timeout marks the test as failed, but the
  // clicks after it still run.
  const auto click = [&](QToolButton* arrow) {
    QTest::mouseClick(arrow, Qt::LeftButton);
    ASSERT_TRUE(CommandEnds(*form));
  };
  form->SetFieldText(TField::fdExpression, "1/8");
  // The position starts at 3, so six clicks reach the top at 9, and the answer must then show nine
  // decimals.
  for (int i = 0; i < 6; ++i) click(spinner->UpButton());
  EXPECT_EQ(spinner->Position(), 9);
  EXPECT_EQ(Answer(), Real(0.125, 9));

  // Past the top nothing runs: the new expression is not evaluated.
  form->SetFieldText(TField::fdExpression, "5");
  click(spinner->UpButton());
  EXPECT_EQ(spinner->Position(), 9);
  EXPECT_EQ(Answer(), Real(0.125, 9));

  // Going from 9 to 8 is a change, so the 5 entered earlier is evaluated now. Eight more clicks
  // then bring the position to 0.
  click(spinner->DownButton());
  EXPECT_EQ(Answer(), Real(5, 8));
  for (int i = 0; i < 8; ++i) click(spinner->DownButton());
  EXPECT_EQ(spinner->Position(), 0);
  EXPECT_EQ(Answer(), Real(5, 0));

  // The bottom end behaves like the top: the position stays at 0 and the answer stays 5, which
  // shows that the 6 wasn't evaluated.
  form->SetFieldText(TField::fdExpression, "6");
  click(spinner->DownButton());
  EXPECT_EQ(spinner->Position(), 0);
  EXPECT_EQ(Answer(), Real(5, 0));
}

// The contrast ratio of two colours, as accessibility guidelines reckon it.
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance runs from 0 for black to 1 for white. Each channel is first turned from its
  // gamma-coded value into linear light, then weighted by how bright the eye finds it; the weights
  // add up to 1.
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      // The curve is a straight line close to black and a power function above it.
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  // The added 0.05 keeps the divisor above zero for pure black. White on black gives 1.05 / 0.05 =
  // 21, the highest ratio possible.
  const double la = luminance(a) + 0.05, lb = luminance(b) + 0.05;
  // Dividing the larger by the smaller makes the order of the arguments irrelevant and the result
  // at least 1.
  return std::max(la, lb) / std::min(la, lb);
}

// A dark desktop: the colours of qt6ct's "darker" scheme.
QPalette DarkPalette() {
  QPalette dark;
  // White text on the Base colour #3d3d3d has a luminance of about 0.047 behind it, so its ratio
  // is 1.05 / 0.097, nearly 11 and well above the 4.5 asked for below.
  const std::pair<QPalette::ColorRole, const char*> colours[] = {
      {QPalette::WindowText, "#ffffff"}, {QPalette::Button, "#424245"},
      {QPalette::Light, "#979797"},      {QPalette::Midlight, "#5e5c5b"},
      {QPalette::Dark, "#302f2e"},       {QPalette::Mid, "#4a4947"},
      {QPalette::Text, "#ffffff"},       {QPalette::BrightText, "#ffffff"},
      {QPalette::ButtonText, "#ffffff"}, {QPalette::Base, "#3d3d3d"},
      {QPalette::Window, "#222020"},     {QPalette::Shadow, "#e7e4e0"},
      {QPalette::Highlight, "#12608a"},  {QPalette::HighlightedText, "#f9f9f9"}};
  // setColor without a colour group sets the role for active, inactive and disabled widgets alike.
  for (const auto& [role, colour] : colours) dark.setColor(role, QColor(QString::fromLatin1(colour)));
  return dark;
}

// Every text of the window against its own background, the grid's title row
// and cells included, under the desktop's light palette and after a switch
// to a dark one; under the light one the controls set black stay black.
TEST_F(WindowTest, EveryTextIsReadableUnderALightAndADarkPalette) {
  const QPalette light = QApplication::palette();
  // Both preconditions are asserted because the two passes would otherwise test the same kind of
  // palette, or test them in the wrong order.
  ASSERT_FALSE(IsDarkPalette(light));
  ASSERT_TRUE(IsDarkPalette(DarkPalette()));
  // The application's palette is shared by the whole process. Restoring it in a destructor covers
  // every way out of the test, so the dark colours don't leak into later ones.
  struct TRestore {
    QPalette palette;
    ~TRestore() { QApplication::setPalette(palette); }
  } restore{light};
  // The light pass comes first, so the dark one meets a window that already exists and must
  // recolour itself, not one built under dark colours.
  for (const bool dark : {false, true}) {
    if (dark) {
      QApplication::setPalette(DarkPalette());
      QApplication::processEvents();  // the window hears of it through its event loop
    }
    EXPECT_EQ(Edit("Edit1")->palette().color(QPalette::Text),
              dark ? QColor(Qt::white) : QColor(Qt::black));
    for (QWidget* control : form->findChildren<QWidget*>()) {
      if (qobject_cast<QLabel*>(control) == nullptr && qobject_cast<QLineEdit*>(control) == nullptr &&
          qobject_cast<QAbstractButton*>(control) == nullptr && qobject_cast<QGroupBox*>(control) == nullptr)
        continue;
      // The control is asked for its own roles because kinds of control may draw their text with
      // different ones. 4.5 is the ratio accessibility guidelines ask for text of normal size.
      const QPalette& colours = control->palette();
      EXPECT_GE(Contrast(colours.color(control->foregroundRole()), colours.color(control->backgroundRole())),
                4.5)
          << control->objectName().toStdString() << " " << control->metaObject()->className()
          << (dark ? " dark" : " light");
    }
    auto* grid = Control<QTableWidget>("StringGrid1");
    const QColor text = grid->palette().color(QPalette::Text);
    EXPECT_GE(Contrast(text, grid->palette().color(QPalette::Base)), 4.5) << dark;
    // The title cell is filled by its item's own brush, which doesn't follow a palette change by
    // itself, so it is measured apart from the Base colour of the other cells.
    EXPECT_GE(Contrast(text, grid->item(0, 0)->background().color()), 4.5) << dark;
  }
}

TEST_F(WindowTest, EveryControlHasAnAccessibleName) {
  // The spoken name isn't always the text shown: Button1 reads "&Evaluate" on screen, and its name
  // must come without the access-key mark.
  const struct {
    const char* control;
    const char* name;
  } names[] = {{"Edit1", "Complex or Real expression"}, {"Edit7", "Valid variables"},
               {"Edit2", "First var"}, {"Edit3", "Second var"}, {"Edit4", "Third var"},
               {"Edit6", "Times to evaluate"}, {"CheckBox1", "Measure Time"},
               {"RadioGroup1", "Evaluation"}, {"Button1", "Evaluate"}, {"Edit5", "Answer"},
               {"UpDown1", "Decimals"}, {"StringGrid1", "Messages"}};
  for (const auto& n : names) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(n.control));
    ASSERT_NE(accessible, nullptr) << n.control;
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(n.name)) << n.control;
  }
  for (QRadioButton* item : Control("RadioGroup1")->findChildren<QRadioButton*>())
    EXPECT_EQ(QAccessible::queryAccessibleInterface(item)->text(QAccessible::Name), item->text());
  // The buddy link ties the label to its field, so an access key in the label's text would move
  // the focus to Edit2.
  EXPECT_EQ(Control<QLabel>("Label9")->buddy(), Edit("Edit2"));
  auto* bar = form->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name), QStringLiteral("Progress"));
}

// A screen reader reads the spinner as a spin box of 0 to 9 and moves it as
// a click does: one step, the command run, nothing past either end.
TEST_F(WindowTest, TheSpinnerIsASpinBoxToAssistiveTechnology) {
  // Qt owns and caches the interfaces it returns here, so the test must not delete them.
  QAccessibleInterface* spinner = QAccessible::queryAccessibleInterface(Spinner());
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->role(), QAccessible::SpinBox);
  QAccessibleValueInterface* value = spinner->valueInterface();
  QAccessibleActionInterface* actions = spinner->actionInterface();
  ASSERT_NE(value, nullptr);
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 3);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 9);
  EXPECT_EQ(spinner->text(QAccessible::Value), QStringLiteral("3"));
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction()));
  // The child order matters as well as the names: the up arrow is the first child and the down
  // arrow the second.
  std::vector<QString> arrows;
  for (int i = 0; i < spinner->childCount(); ++i) arrows.push_back(spinner->child(i)->text(QAccessible::Name));
  EXPECT_EQ(arrows, (std::vector<QString>{QStringLiteral("Up"), QStringLiteral("Down")}));

  form->SetFieldText(TField::fdExpression, "1/3");
  actions->doAction(QAccessibleActionInterface::increaseAction());
  ASSERT_TRUE(CommandEnds(*form));
  EXPECT_EQ(value->currentValue().toInt(), 4);
  EXPECT_EQ(Answer(), Real(1.0 / 3, 4));
  // Setting the value jumps from 4 to 9 in one move, and it must run the command just as a step
  // does, or the answer would keep four decimals.
  value->setCurrentValue(9);
  ASSERT_TRUE(CommandEnds(*form));
  EXPECT_EQ(Answer(), Real(1.0 / 3, 9));
  actions->doAction(QAccessibleActionInterface::increaseAction());
  // This is asked straight after the action, because waiting first would let a command that was
  // wrongly started finish unnoticed.
  EXPECT_FALSE(form->CommandRunning());
  EXPECT_EQ(value->currentValue().toInt(), 9);
}

// Fusion draws the default button alike with and without the focus.
TEST_F(WindowTest, KeyboardFocusOnEvaluateLooksUnlikeItsDefaultFrame) {
  // The comparison is about Fusion's drawing, so another style would make its result meaningless.
  ASSERT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
  ShowActive();
  auto* evaluate = Control<QPushButton>("Button1");
  // The focus starts one stop beyond the radio group, so two Backtabs, the reverse of the Tab
  // order, bring it to Button1 by keyboard. The picture taken before them shows the button without
  // focus.
  Edit("Edit5")->setFocus(Qt::TabFocusReason);
  const QImage unfocused = evaluate->grab().toImage();
  QTest::keyClick(Edit("Edit5"), Qt::Key_Backtab);
  QTest::keyClick(Control("RadioGroup1")->findChildren<QRadioButton*>().at(0), Qt::Key_Backtab);
  ASSERT_TRUE(evaluate->hasFocus());
  // The button must still be the default one, so that the change in the picture comes from the
  // focus and not from a lost default frame.
  EXPECT_TRUE(evaluate->isDefault());
  EXPECT_NE(evaluate->grab().toImage(), unfocused);
}

TEST_F(WindowTest, ShowsTheShippedIcon) {
  const QIcon icon = form->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(64, 64).toImage();
  // QIcon returns a smaller pixmap when it has nothing as large as asked for, so the exact size
  // shows that a 64-pixel picture is available.
  ASSERT_EQ(image.size(), QSize(64, 64));
  // A uniformly filled image has the same colour in the middle and in the corner, so one pair of
  // pixels is enough to rule it out.
  EXPECT_NE(image.pixelColor(32, 32), image.pixelColor(0, 0)) << "drawn, not blank";
}

TEST(UpDownTest, StepsByOneWithinItsRangeWithoutWrapping) {
  // Widgets need a running QApplication, and this test has no window fixture, so App() has to come
  // before the first spinner.
  App();
  // Each row gives the start, the key, the final position and the number of Click signals. From 8,
  // Up reaches 9 and signals once; from 9 it stays there and signals nothing.
  const struct {
    int start;
    int key;
    int position;
    int clicks;
  } cases[] = {{3, Qt::Key_Up, 4, 1}, {3, Qt::Key_Down, 2, 1}, {9, Qt::Key_Up, 9, 0},
               {0, Qt::Key_Down, 0, 0}, {8, Qt::Key_Up, 9, 1},  {1, Qt::Key_Down, 0, 1}};
  for (const auto& c : cases) {
    TUpDown spinner;
    spinner.SetRange(0, 9);
    spinner.SetPosition(c.start);
    int clicks = 0;
    // The connection is made after SetPosition, so the count covers the key press alone.
    QObject::connect(&spinner, &TUpDown::Click, [&] { ++clicks; });
    QTest::keyClick(&spinner, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(spinner.Position(), c.position) << c.start;
    EXPECT_EQ(clicks, c.clicks) << c.start;
  }
  TUpDown spinner;
  spinner.SetRange(0, 9);
  // A position set from code is clamped to the range: 12 becomes 9.
  spinner.SetPosition(12);
  EXPECT_EQ(spinner.Position(), 9);
}

// One repeat-count case: the text put into the field, the text left there once the field has
// reacted, and the count the command then holds.
struct TCountCase {
  const char* text;
  const char* shown;
  int count;
};

// The quotes make blanks and the empty text visible in the test output.
void PrintTo(const TCountCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class RepeatCount : public WindowTest, public ::testing::WithParamInterface<TCountCase> {};

TEST_P(RepeatCount, IsReReadOnEveryChange) {
  const TCountCase& c = GetParam();
  // Starting from 5, a count no case expects, shows that the second text was read. It also
  // separates a reset to 1 from a field still holding its start value of 1.
  Edit("Edit6")->setText(QStringLiteral("5"));
  Edit("Edit6")->setText(QString::fromLatin1(c.text));
  EXPECT_EQ(Edit("Edit6")->text(), QString::fromLatin1(c.shown));
  EXPECT_EQ(form->Command().RepeatCount(), c.count);
}

// A $ marks a hexadecimal number, so "$A" counts as 10. A leading blank is accepted and kept, but
// a trailing one makes "7 " invalid. Invalid texts are replaced by "1", while negative numbers
// stand, so code using the count must expect values below 1.
INSTANTIATE_TEST_SUITE_P(Texts, RepeatCount,
                         ::testing::Values(TCountCase{"$A", "$A", 10},
                                           TCountCase{" 7", " 7", 7},
                                           TCountCase{"7 ", "1", 1},
                                           TCountCase{"-", "1", 1},
                                           TCountCase{"", "1", 1},
                                           TCountCase{"x", "1", 1},
                                           TCountCase{"-12", "-12", -12}));

TEST_F(WindowTest, TypingANonIntegerIntoTheCountResetsIt) {
  QLineEdit* count = Edit("Edit6");
  // With the text selected, the typed 2 replaces the start value 1 instead of being added to it.
  count->selectAll();
  QTest::keyClicks(count, "2");
  EXPECT_EQ(form->Command().RepeatCount(), 2);
  // The field holds "2a" at this point, which is no integer, so both the text and the count go
  // back to 1.
  QTest::keyClicks(count, "a");
  EXPECT_EQ(count->text(), QStringLiteral("1"));
  EXPECT_EQ(form->Command().RepeatCount(), 1);
  // The cursor moves to the end with nothing selected, so Backspace deletes the 1. The field is
  // then empty and is filled with "1" again at once.
  count->end(false);
  QTest::keyClick(count, Qt::Key_Backspace);
  EXPECT_EQ(count->text(), QStringLiteral("1"));
}

TEST_F(WindowTest, OnlyTheExpressionFieldHasALengthLimit) {
  // Leading blanks keep the repeat count an integer at any length.
  const QString longText = QString(39999, QLatin1Char(' ')) + QLatin1Char('7');
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"}) {
    QLineEdit* edit = Edit(name);
    edit->setText(longText);
    // 39999 blanks and the 7 make 40000 characters, more than the 32767 a QLineEdit accepts by
    // default, so the other fields must have had their limit raised. Edit1 keeps the first 250.
    EXPECT_EQ(edit->text().size(), name == std::string("Edit1") ? 250 : 40000) << name;
  }
  QLineEdit* expression = Edit("Edit1");
  // The field is emptied first because a full one would take no typed characters. Of the 260
  // typed, the last ten are refused.
  expression->clear();
  QTest::keyClicks(expression, QString(260, QLatin1Char('2')));
  EXPECT_EQ(expression->text().size(), 250);
}

TEST_F(WindowTest, GridListsParseErrorsAndLeavesTheAnswer) {
  // The missing operator gives two messages under one title: the parser wants the closing bracket
  // where the 2 stands, and then the end of the expression. The fourth row stays empty.
  form->SetFieldText(TField::fdExpression, "(1 2)");
  ClickEvaluate();
  EXPECT_EQ(GridRow(0), QStringLiteral("Parsing errors"));
  EXPECT_EQ(GridRow(1), QStringLiteral("Expected : )"));
  EXPECT_EQ(GridRow(2), QStringLiteral("Expected : end"));
  EXPECT_EQ(GridRow(3), QString());
  EXPECT_EQ(Answer(), QStringLiteral("0"));

  // The radio group's second item switches the titles to Complex mode's.
  Control<QGroupBox>("RadioGroup1")->findChildren<QRadioButton*>().at(1)->click();
  EXPECT_EQ(form->Mode(), TNumberMode::nmComplex);
  ClickEvaluate();
  // The titles of the two modes differ just in the capital E, so the comparison has to be exact.
  EXPECT_EQ(GridRow(0), QStringLiteral("Parsing Errors"));
  form->SetFieldText(TField::fdExpression, "3*i");
  ClickEvaluate();
  EXPECT_EQ(Answer().toStdString(), FormatComplex(TComplex{0, 3}, 3));
}

TEST_F(WindowTest, GridShowsTheLastEvaluationError) {
  // The parse error fills three rows first. The evaluation error that follows needs two, so an
  // empty third row shows that the old "Expected : end" was cleared.
  form->SetFieldText(TField::fdExpression, "(1 2)");
  ClickEvaluate();
  form->SetFieldText(TField::fdExpression, "1/0");
  ClickEvaluate();
  EXPECT_EQ(GridRow(0), QStringLiteral("Evaluation errors"));
  EXPECT_EQ(GridRow(1).toStdString(),
            std::string("Error :  ") + EvalErrorMessages[ecDivisionByZero]);
  EXPECT_EQ(GridRow(2), QString());
  // A failed evaluation is expected to show zero at the start's 3 decimals.
  EXPECT_EQ(Answer(), Real(0, 3));
}

TEST_F(WindowTest, ValueFieldFaultsGoToTheWindowsMessageBox) {
  // The second value belongs to Edit3, since Edit2 holds the first. The message counts the
  // variables, not the fields, so it says 2.
  form->SetFieldText(TField::fdValue2, "x");
  ClickEvaluate();
  // The size is asserted because indexing an empty list on the next line would be undefined.
  ASSERT_EQ(form->Boxes.size(), 1u);
  EXPECT_EQ(form->Boxes[0].text, "Bad variable 2");
  EXPECT_EQ(form->Boxes[0].caption, "ERROR");
  EXPECT_EQ(Edit("Edit3")->text(), QStringLiteral("Error"));
}

TEST_F(WindowTest, TimeAndFaultsGoToTheWindowsBoxes) {
  Control<QCheckBox>("CheckBox1")->setChecked(true);
  form->SetFieldText(TField::fdExpression, "1+1");
  ClickEvaluate();
  ASSERT_EQ(form->Boxes.size(), 1u);
  EXPECT_EQ(form->Boxes[0].caption, "Evaluation Time");
  // The measured time varies from run to run, so just the unit at the end is compared.
  EXPECT_TRUE(QString::fromStdString(form->Boxes[0].text).endsWith(QStringLiteral(" msec")));

  // A fault no guard catches ends the command in the standard error box.
  Control<QCheckBox>("CheckBox1")->setChecked(false);
  form->SetFieldText(TField::fdExpression, "round(10000000000)");
  ClickEvaluate();
  ASSERT_EQ(form->Boxes.size(), 2u);
  EXPECT_TRUE(form->Boxes[1].error);
  EXPECT_EQ(form->Boxes[1].text, "Invalid floating point operation");
  // The answer is still the 2 from the first command, so a command ended by such an error leaves
  // the old result in place.
  EXPECT_EQ(Answer(), Real(2, 3));
}

TEST(PictureTest, PlaysTheFileInALoopOrStaysEmptyAndSilent) {
  App();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString garbage = folder.filePath(QStringLiteral("garbage.gif"));
  {
    // The block closes the file at its end, which writes the buffered bytes to disk before a form
    // tries to read them.
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text begins with a real GIF signature, so looking at the first bytes alone wouldn't
    // reject it; the picture has to be found unreadable beyond them.
    file.write("GIF89a this is no picture");
  }
  const struct {
    QString file;
    bool empty;
  } cases[] = {{QStringLiteral(VELTRIX_TEST_PICTURE), false},
               {folder.filePath(QStringLiteral("missing.gif")), true},
               {garbage, true},
               {QString(), true}};
  for (const auto& c : cases) {
    TRecordingForm form(c.file);
    form.show();
    QApplication::processEvents();
    auto* picture = form.findChild<TGIFImage*>(QStringLiteral("GIFImage1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->IsEmpty(), c.empty) << c.file.toStdString();
    EXPECT_TRUE(form.Boxes.empty());
    // The recorder sees just the boxes that go through the form. This also catches a modal window
    // opened by any other way.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (!c.empty) {
      // One frame would be a still picture, so playing is checked on a file that has several.
      EXPECT_GT(picture->Movie()->frameCount(), 1);
      EXPECT_EQ(picture->Movie()->state(), QMovie::Running);
      // Drawn at its own size: not scaled to the control.
      EXPECT_EQ(picture->Movie()->scaledSize(), QSize());
    }
  }
}

TEST(PictureTest, IsFoundBesideTheExecutableInTheBuildTree) {
  App();
  const QString picture = PictureFileBeside(QStringLiteral(VELTRIX_TEST_BIN_DIR));
  // Cleaning is applied to the expected side alone, so the function itself must return a path
  // without ".." or doubled separators.
  EXPECT_EQ(picture, QDir::cleanPath(QStringLiteral(VELTRIX_TEST_PICTURE)));
  EXPECT_TRUE(QFile::exists(picture));
}

TEST(MessageBoxTest, AreModalWithTheTextTheCaptionAndOneOkButton) {
  App();
  // This is the plain form instead of the recording one, so real message boxes open. The braces
  // keep the line from being read as a function declaration.
  TForm1 form(QString{});
  form.show();
  const struct {
    bool error;
    QMessageBox::Icon icon;
    const char* caption;
  } cases[] = {{false, QMessageBox::NoIcon, "Evaluation Time"},
               {true, QMessageBox::Critical, "Veltrix"}};
  for (const auto& c : cases) {
    bool answered = false;
    // The handler is set up before the call that opens the box, because a modal box holds that
    // call until it is answered.
    AnswerNextBox([&](QMessageBox* box) {
      answered = true;
      EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.caption));
      EXPECT_EQ(box->text(), QStringLiteral("12 msec"));
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_TRUE(box->isModal());
      EXPECT_EQ(box->buttons().size(), 1);
      // Room for the caption beside four title-bar buttons.
      const int caption = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                              .horizontalAdvance(box->windowTitle());
      // With a caption 300 pixels wide and a title bar 24 high, the box must be at least 300 + 4 *
      // 24 = 396 pixels wide.
      EXPECT_GE(box->width(), caption + 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight)) << box->width() << " " << caption << " " << box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    });
    if (c.error)
      form.ShowErrorBox("12 msec");
    else
      form.ShowMessage("12 msec", "Evaluation Time");
    // If no box opened, the checks in the handler wouldn't run and the case would pass untested;
    // the flag prevents that.
    EXPECT_TRUE(answered);
  }
}

}  // namespace
}  // namespace veltrix

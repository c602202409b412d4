// The expression field's recall of earlier commands, driven by keys as a
// person types: Up and Down through the texts, newest first, the text being
// edited kept as the newest, and the history file shared with veltrix-cli.
#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "ExpressionEdit.h"
#include "HistoryFile.h"
#include "WindowSupport.h"

namespace veltrix {
namespace {

class TRecallForm : public TRecordingForm {
 public:
  explicit TRecallForm(const QString& picture)
      : TRecordingForm(picture, HistoryFolder().filePath("history").toStdString()) {}
  static QTemporaryDir& HistoryFolder() {
    static QTemporaryDir folder;
    return folder;
  }
};

class Recall : public TWindowFixture<TRecallForm> {
 protected:
  void SetUp() override {
    QFile::remove(QString::fromStdString(Path()));
    TWindowFixture<TRecallForm>::SetUp();
    ShowActive();
    Edit1()->setFocus();
  }
  static std::string Path() {
    return TRecallForm::HistoryFolder().filePath("history").toStdString();
  }
  QLineEdit* Edit1() const { return Edit("Edit1"); }
  void Run(const char* expression) {
    form->SetFieldText(TField::fdExpression, expression);
    ClickEvaluate();
    Edit1()->setFocus();
  }
  // The field's text after each key.
  std::vector<QString> Keys(std::initializer_list<Qt::Key> keys) {
    std::vector<QString> texts;
    for (const Qt::Key key : keys) {
      QTest::keyClick(Edit1(), key);
      texts.push_back(Edit1()->text());
    }
    return texts;
  }
};

std::vector<QString> Texts(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* text : texts) out.push_back(QString::fromLatin1(text));
  return out;
}

TEST_F(Recall, UpAndDownWalkTheCommandsNewestFirstAndBackToTheTextBeingEdited) {
  // Every command's text, whether it parsed or not; a repeat is kept once.
  for (const char* expression : {"1+1", "(2", "(2", "x*3"}) Run(expression);
  EXPECT_EQ(GridRow(0), QStringLiteral("Evaluation errors"));
  Edit1()->setText(QStringLiteral("sin("));
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}),
            Texts({"x*3", "(2", "1+1", "1+1", "1+1"}));
  EXPECT_EQ(Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}),
            Texts({"(2", "x*3", "sin(", "sin("}));
  EXPECT_EQ(Edit1()->cursorPosition(), 4);
}

TEST_F(Recall, TheLastCommandsTextStillInTheFieldIsNotOfferedTwice) {
  Run("1+1");
  Run("2+2");
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Down}), Texts({"1+1", "2+2"}));
}

TEST_F(Recall, AnEditKeepsItsPlaceAndClicksSelectionsAndEndKeepTheWalk) {
  for (const char* expression : {"a1", "a2", "a3"}) Run(expression);
  Edit1()->clear();
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up}), Texts({"a3", "a2"}));
  QTest::keyClicks(Edit1(), "+1");
  QTest::mouseClick(Edit1(), Qt::LeftButton, {}, QPoint(5, 5));
  Edit1()->selectAll();
  QTest::keyClick(Edit1(), Qt::Key_End);
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}),
            Texts({"a1", "a2+1", "a3", ""}));
  // Back at the text being edited the walk is over: a new one starts afresh.
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up}), Texts({"a3", "a2"}));
}

// The file as veltrix-cli writes it: its session commands, comments and
// lines too long for the field are not offered, and the window's commands
// are appended to it, lines written meanwhile by a session included.
TEST_F(Recall, SharesTheHistoryFileWithTheCommandLine) {
  THistoryFile file(Path());
  const std::string tooLong = "1+" + std::string(249, '1');
  for (const std::string& line : {std::string("sin(x)"), std::string(":decimals 5"),
                                  std::string("  # a note"), tooLong, std::string("  cos(x) ")})
    ASSERT_TRUE(file.Append(line)) << file.Error();
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}), Texts({"  cos(x) ", "sin(x)", "sin(x)"}));
  Run("x+1");
  ASSERT_TRUE(file.Append("from a session"));
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up}), Texts({"from a session", "x+1"}));

  std::vector<std::string> entries;
  ASSERT_TRUE(file.Read(entries));
  EXPECT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[5], "x+1");
}

TEST_F(Recall, AHistoryThatCannotBeWrittenStillRecallsThisRunsCommands) {
  std::ofstream(Path()) << "not a history\n";
  for (const char* expression : {"4", "5"}) Run(expression);
  EXPECT_EQ(Keys({Qt::Key_Up, Qt::Key_Up}), Texts({"4", "4"}));
  std::ifstream in(Path());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a history\n");
}

}  // namespace
}  // namespace veltrix

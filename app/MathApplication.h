// TForm1 is the calculator's main window, Form1: every control carries its
// name (Edit1, UpDown1, StringGrid1, ...) as object name, for the tests and
// the screenshots; a fixed client area of 453 x 359 and a close box only. It owns the Evaluate command and forwards its three
// events to it (Button1Click and UpDown1Click run Evaluate, Edit6Change runs
// RepeatCountChanged); the command keeps
// the repeat count and the stored results, the window none of its own.
// A command computes on a worker thread while the window stays live: a busy
// cursor at once, a progress panel with Cancel after half a second, Esc and
// closing cancel too, and the input controls show as disabled and take no
// key or click until the command has ended; then they are given back as they
// were, the focus and the fields' selections included. A window that the
// display destroys ends its command and the program as closing does. The
// controls whose text is black keep it under a light desktop palette and
// take the palette's text colour under a dark one. The expression field
// recalls earlier commands (ExpressionEdit.h). Its methods are called on
// the window's thread only.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "EvaluateCommand.h"
#include "HistoryFile.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace veltrix {

class TCommandRunner;
class TDisplayWatch;
class TExpressionEdit;
class TGIFImage;
class TProgressPanel;
class TUpDown;

// "Veltrix", two blanks and the project's contact address.
inline constexpr const char* FormCaption = "Veltrix  veltrix@example.org";
// The caption of the standard error box.
inline constexpr const char* ProgramName = "Veltrix";

// The picture as laid out below the folder of an executable, share/veltrix/
// beside bin/; the build tree mirrors that layout.
QString PictureFileBeside(const QString& executableFolder);
// The picture of the running program: beside its executable when there is one
// there, otherwise at the absolute path of the configured installation.
QString DefaultPictureFile();

// Under this palette the controls whose text is black take the palette's
// text colour instead: its window colour is darker than its text colour.
bool IsDarkPalette(const QPalette& palette);

class TForm1 : public QWidget, public TCalculatorWindow {
  Q_OBJECT

 public:
  // historyFile: where the recall of the expression field is kept, shared
  // with veltrix-cli; empty keeps it for this run only.
  explicit TForm1(const QString& pictureFile = DefaultPictureFile(),
                  const std::string& historyFile = DefaultHistoryPath(),
                  QWidget* parent = nullptr);
  // A command still running is cancelled and waited for.
  ~TForm1() override;

  // Read it while no command runs: a running one changes it on its worker.
  const TEvaluateCommand& Command() const { return Command_; }
  // From the start of a command to its end, its boxes included.
  bool CommandRunning() const;
  // The command computes: it runs and none of its boxes is open.
  bool Computing() const { return Computing_; }

  std::string FieldText(TField field) const override;
  void SetFieldText(TField field, const std::string& text) override;
  TNumberMode Mode() const override;
  bool MeasureTime() const override;
  int Decimals() const override;
  void SetGridRow(int row, const std::string& text) override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ShowErrorBox(const std::string& text) override;
  // Row 1 says why no answer came, below an empty title row; no box.
  void ShowCancelled(const std::string& text) override;
  void Progress(std::int64_t done, std::int64_t total, double part) override;
  // Half a second, when the progress panel shows.
  std::chrono::milliseconds FirstProgress() const override;

 protected:
  // Enter anywhere in the window presses the default button. Esc is left
  // alone: unlike a dialog, this window does not close on it.
  void keyPressEvent(QKeyEvent* event) override;
  // Closing while a command runs cancels it; the window goes at once.
  void closeEvent(QCloseEvent* event) override;
  // While a command runs: Esc cancels, the Cancel button acts, and every
  // other key, click, wheel turn or drop meant for this window is dropped.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TDisplayWatch;

  void CreatePanel1(const std::string& historyFile);
  void CreatePanel2();
  void CreatePanel3();
  void CreateStringGrid1();
  void SetTabOrder();
  void SetAccessibleNames();
  void ApplyTextColours();
  // Off while a command runs; on again as they were before.
  void SetInputEnabled(bool enabled);
  // The display destroyed the window: as a close, with nothing left to show.
  void DisplayDestroyed();

  void Button1Click();
  void UpDown1Click();
  void Edit6Change();

  void StartCommand();
  void CancelCommand();
  void CommandEnded();
  // Computing: busy cursor, the picture paused, the panel due in half a
  // second. Not computing (a box is open, or the command has ended): the
  // usual cursor, the picture playing, no panel.
  void SetComputing(bool computing);
  void ShowModalBox(const std::string& caption, const std::string& text, bool error);

  QLineEdit* Field(TField field) const;

  TEvaluateCommand Command_;
  // A member, so its worker has ended before the controls go.
  std::unique_ptr<TCommandRunner> Runner_;
  bool Computing_ = false;
  QElapsedTimer ComputingClock_;
  QTimer* PanelDelay_ = nullptr;
  TProgressPanel* ProgressPanel_ = nullptr;
  std::unique_ptr<TDisplayWatch> DisplayWatch_;
  // The controls whose text is black under a light palette.
  std::vector<QWidget*> BlackText_;
  // What a command's start took from the controls, to give back at its end.
  QPointer<QWidget> FocusBefore_;
  struct TSelection {
    QLineEdit* Edit;
    QString Text;
    int Cursor, Start, Length;
  };
  std::vector<TSelection> SelectionsBefore_;

  TGIFImage* GIFImage1 = nullptr;
  TExpressionEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QWidget* RadioGroup1 = nullptr;
  QRadioButton* RadioReal = nullptr;
  QRadioButton* RadioComplex = nullptr;
  QPushButton* Button1 = nullptr;
  TUpDown* UpDown1 = nullptr;
  QTableWidget* StringGrid1 = nullptr;
};

}  // namespace veltrix

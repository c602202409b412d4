#include "MathApplication.h"

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <limits>

#include "CommandRunner.h"
#include "ExpressionEdit.h"
#include "GifImage.h"
#include "ProgressPanel.h"
#include "UpDown.h"
#include "Version.h"

namespace veltrix {

namespace {

constexpr int ClientWidth = 453;
constexpr int ClientHeight = 359;
constexpr int WindowFontHeight = 11;
constexpr int ExpressionMaxLength = 250;
constexpr int GridRowCount = GridMessageRows + 1;  // the title row, then the messages
constexpr int GridColWidth = 200;
constexpr int GridRowHeight = 16;
constexpr int GridLineWidth = 1;
// A command that ends sooner never shows the progress panel.
constexpr auto PanelDelay = std::chrono::milliseconds(500);
// The panel covers the picture and the grid, which a computing command
// leaves paused and cleared.
constexpr QRect PanelGeometry(6, 232, 441, 121);

QFont WindowFont(int pixelHeight) {
  QFont font;
  // MS Sans Serif is rare on Linux; the desktop's sans-serif stands in at the
  // same character height.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

// The shipped icon, built into the program.
constexpr const char* IconResource = ":/icons/" VELTRIX_APP_ID ".svg";
// Room in a box's title bar for the buttons a window manager may put there
// (close, maximise, minimise, a menu) besides the caption.
constexpr int TitleBarButtons = 4;

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QFrame* MakePanel(QWidget* parent, const char* name, int left, int top, int width,
                  int height) {
  auto* panel = Place(new QFrame(parent), name, left, top, width, height);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

// fontHeight 0 keeps the window's font.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top,
                  int width, int height, int fontHeight = 0) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  if (fontHeight > 0) label->setFont(WindowFont(fontHeight));
  // A label grows to its text, so the stand-in face, often wider than MS Sans
  // Serif, never cuts a word off.
  width = std::max(width, label->sizeHint().width());
  return Place(label, name, left, top, width, height);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top,
                    int width, int height) {
  auto* edit = Place(new QLineEdit(QString::fromLatin1(text), parent), name, left, top,
                     width, height);
  // A field takes text of any length; only Edit1 sets a limit.
  edit->setMaxLength(std::numeric_limits<int>::max());
  return edit;
}

// What a person does to a control; a running command lets none of it through.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

bool IsMouseButton(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick;
}

// The Evaluate button. Some styles (Fusion among them) draw a default button
// with the keyboard focus as they draw it without: the focus frame tells
// them apart.
class TFocusFramedButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(button);
    frame.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    QStylePainter(this).drawPrimitive(QStyle::PE_FrameFocusRect, frame);
  }
};

// Relative luminance, as contrast ratios are reckoned.
double Luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

}  // namespace

// The X window of the form going without a close: xdotool windowclose, or a
// display that kills its clients' windows. Qt would carry on without it.
class TDisplayWatch final : public QAbstractNativeEventFilter {
 public:
  explicit TDisplayWatch(TForm1& form) : Form_(form) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (Form_.internalWinId() == 0 || destroyed->window != Form_.internalWinId()) return false;
    // Out of the display's event: closing talks to the display again.
    QMetaObject::invokeMethod(&Form_, &TForm1::DisplayDestroyed, Qt::QueuedConnection);
    return false;
  }

 private:
  TForm1& Form_;
};

bool IsDarkPalette(const QPalette& palette) {
  return Luminance(palette.color(QPalette::Window)) < Luminance(palette.color(QPalette::WindowText));
}

QString PictureFileBeside(const QString& executableFolder) {
  return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral(VELTRIX_PICTURE_FROM_BIN)));
}

QString DefaultPictureFile() {
  const QString beside = PictureFileBeside(QCoreApplication::applicationDirPath());
  if (QFileInfo::exists(beside)) return beside;
  return QStringLiteral(VELTRIX_PICTURE_INSTALLED);
}

TForm1::TForm1(const QString& pictureFile, const std::string& historyFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(FormCaption));
  setFixedSize(ClientWidth, ClientHeight);
  setFont(WindowFont(WindowFontHeight));
  setWindowIcon(QIcon(QString::fromLatin1(IconResource)));

  auto* bevel = Place(new QFrame(this), "Bevel1", 6, 232, 441, 121);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setLineWidth(1);

  GIFImage1 = Place(new TGIFImage(this), "GIFImage1", 32, 240, 121, 81);
  GIFImage1->SetFileName(pictureFile);

  CreatePanel1(historyFile);
  CreatePanel2();
  CreatePanel3();
  CreateStringGrid1();
  SetTabOrder();
  SetAccessibleNames();
  ApplyTextColours();
  Edit1->setFocus();

  ProgressPanel_ = new TProgressPanel(this);
  ProgressPanel_->setGeometry(PanelGeometry);
  ProgressPanel_->hide();
  PanelDelay_ = new QTimer(this);
  PanelDelay_->setSingleShot(true);
  PanelDelay_->setInterval(PanelDelay);
  connect(PanelDelay_, &QTimer::timeout, this, [this] {
    ProgressPanel_->raise();
    ProgressPanel_->show();
  });
  connect(ProgressPanel_, &TProgressPanel::CancelClicked, this, &TForm1::CancelCommand);
  Runner_ = std::make_unique<TCommandRunner>(Command_, *this);
  connect(Runner_.get(), &TCommandRunner::Finished, this, &TForm1::CommandEnded);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(UpDown1, &TUpDown::Click, this, &TForm1::UpDown1Click);
  // Connected after the start text "1" is in place: the count stays 0 until
  // the first command or the first edit.
  connect(Edit6, &QLineEdit::textChanged, this, &TForm1::Edit6Change);

  DisplayWatch_ = std::make_unique<TDisplayWatch>(*this);
  QCoreApplication::instance()->installNativeEventFilter(DisplayWatch_.get());
}

void TForm1::CreatePanel1(const std::string& historyFile) {
  QFrame* panel = MakePanel(this, "Panel1", 8, 8, 439, 41);
  MakeLabel(panel, "Label8", "Complex or Real expression", 16, 8, 130, 13);
  // A child of the window lying over the panel, not of the panel: made
  // after it, so that it lies above it and takes the clicks.
  Edit1 = Place(new TExpressionEdit(historyFile, this), "Edit1", 184, 13, 233, 24);
  Edit1->setMaxLength(ExpressionMaxLength);
  Edit1->setFont(WindowFont(13));
  BlackText_.push_back(Edit1);
}

void TForm1::CreatePanel2() {
  QFrame* panel = MakePanel(this, "Panel2", 8, 53, 439, 105);
  BlackText_.push_back(MakeLabel(panel, "Label1", "Valid variables:", 16, 9, 93, 16, 13));
  BlackText_.push_back(MakeLabel(panel, "Label9", "First var", 88, 33, 37, 13, 11));
  BlackText_.push_back(MakeLabel(panel, "Label10", "Second var", 88, 57, 55, 13, 11));
  BlackText_.push_back(MakeLabel(panel, "Label11", "Third var", 88, 81, 42, 13, 11));
  BlackText_.push_back(MakeLabel(panel, "Label12", "Times to evaluate", 310, 9, 107, 16, 13));
  MakeLabel(panel, "Label3", "Values", 32, 32, 32, 13);
  Edit2 = MakeEdit(panel, "Edit2", "0", 176, 28, 121, 21);
  Edit2->setFont(WindowFont(11));
  Edit3 = MakeEdit(panel, "Edit3", "0", 176, 52, 121, 21);
  Edit4 = MakeEdit(panel, "Edit4", "0", 176, 76, 121, 21);
  Edit4->setFont(WindowFont(11));
  BlackText_.insert(BlackText_.end(), {Edit2, Edit4});
  Edit6 = MakeEdit(panel, "Edit6", "1", 328, 28, 65, 21);
  Edit7 = MakeEdit(panel, "Edit7", "x", 176, 4, 121, 21);
  CheckBox1 = Place(new QCheckBox(QStringLiteral("Measure Time"), panel), "CheckBox1", 328,
                    64, 97, 17);
}

void TForm1::CreatePanel3() {
  QFrame* panel = MakePanel(this, "Panel3", 6, 163, 441, 65);
  MakeLabel(panel, "Label2", "Answer :", 184, 12, 41, 13);
  MakeLabel(panel, "Label4", "Decimals :", 368, 8, 49, 13);

  auto* group = Place(new QGroupBox(QStringLiteral("Evaluation"), panel), "RadioGroup1", 8,
                      8, 81, 49);
  RadioGroup1 = group;
  // One column of items below the caption, in the order of TNumberMode.
  RadioReal = new QRadioButton(QStringLiteral("Real"), group);
  RadioReal->setGeometry(8, 14, 70, 16);
  RadioComplex = new QRadioButton(QStringLiteral("Complex"), group);
  RadioComplex->setGeometry(8, 30, 70, 16);
  RadioReal->setChecked(true);

  Button1 = Place(new TFocusFramedButton(QStringLiteral("&Evaluate"), panel), "Button1", 104, 16,
                  65, 41);
  Button1->setDefault(true);
  Edit5 = MakeEdit(panel, "Edit5", "0", 192, 28, 169, 21);

  UpDown1 = Place(new TUpDown(panel), "UpDown1", 400, 32, 16, 24);
  UpDown1->SetRange(MinDecimals, MaxDecimals);
  UpDown1->SetPosition(DefaultDecimals);
}

void TForm1::CreateStringGrid1() {
  StringGrid1 = Place(new QTableWidget(GridRowCount, 1, this), "StringGrid1", 224, 240,
                      193, 105);
  StringGrid1->setFont(WindowFont(8));
  BlackText_.push_back(StringGrid1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  // A message longer than the grid is cut at its right edge, not elided.
  StringGrid1->setTextElideMode(Qt::ElideNone);
  StringGrid1->setWordWrap(false);
  // Tab leaves the grid instead of moving from cell to cell.
  StringGrid1->setTabKeyNavigation(false);
  StringGrid1->setShowGrid(true);
  // A section holds its cell and the grid line after it.
  for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
  }
  StringGrid1->horizontalHeader()->setDefaultSectionSize(GridColWidth + GridLineWidth);
  StringGrid1->verticalHeader()->setDefaultSectionSize(GridRowHeight + GridLineWidth);
  for (int row = 0; row < GridRowCount; ++row) {
    auto* cell = new QTableWidgetItem;
    cell->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(row, 0, cell);
  }
}

void TForm1::SetTabOrder() {
  // Panels take no focus, so the panels in turn, each with its children,
  // flatten into one chain; the radio group is its two items.
  QWidget* const order[] = {Edit1,     Edit7,   Edit2,     Edit3,        Edit4,
                            Edit6,     CheckBox1, Button1, RadioReal,    RadioComplex,
                            Edit5,     UpDown1, StringGrid1};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::SetAccessibleNames() {
  // The label beside each field names it, without its colon.
  const struct {
    const char* label;
    QWidget* control;
    const char* name;
  } names[] = {
      {"Label8", Edit1, "Complex or Real expression"},
      {"Label1", Edit7, "Valid variables"},
      {"Label9", Edit2, "First var"},
      {"Label10", Edit3, "Second var"},
      {"Label11", Edit4, "Third var"},
      {"Label12", Edit6, "Times to evaluate"},
      {"Label2", Edit5, "Answer"},
      {"Label4", UpDown1, "Decimals"},
      {nullptr, StringGrid1, "Messages"},
  };
  for (const auto& n : names) {
    n.control->setAccessibleName(QString::fromLatin1(n.name));
    if (n.label != nullptr) findChild<QLabel*>(QString::fromLatin1(n.label))->setBuddy(n.control);
  }
}

void TForm1::ApplyTextColours() {
  // An empty palette takes every colour from the window's. Under a light one
  // the text is black while enabled; disabled, it keeps the palette's
  // disabled colour, so that it looks disabled while a command runs.
  QPalette colours;
  if (!IsDarkPalette(palette())) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      colours.setColor(group, QPalette::WindowText, Qt::black);
      colours.setColor(group, QPalette::Text, Qt::black);
    }
  }
  for (QWidget* widget : BlackText_) widget->setPalette(colours);
  // Row 0 is the fixed title row, drawn like a header.
  StringGrid1->item(0, 0)->setBackground(palette().button());
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) ApplyTextColours();
  QWidget::changeEvent(event);
}

void TForm1::SetInputEnabled(bool enabled) {
  QWidget* const inputs[] = {Edit1, Edit7, Edit2,   Edit3, Edit4,  Edit6,
                             CheckBox1, RadioGroup1, Button1, Edit5, UpDown1};
  QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
  if (!enabled) {
    FocusBefore_ = focusWidget();
    SelectionsBefore_.clear();
    for (QLineEdit* edit : edits)
      SelectionsBefore_.push_back({edit, edit->text(), edit->cursorPosition(),
                                   edit->selectionStart(), edit->selectionLength()});
    // Cleared first, so that the focus does not wander to the grid.
    QWidget* const focus = FocusBefore_.data();
    if (focus != nullptr && std::any_of(std::begin(inputs), std::end(inputs), [focus](QWidget* input) {
          return input == focus || input->isAncestorOf(focus);
        }))
      focus->clearFocus();
  }
  for (QWidget* input : inputs) input->setEnabled(enabled);
  if (!enabled) return;
  if (FocusBefore_ != nullptr) FocusBefore_->setFocus(Qt::OtherFocusReason);
  // A field the command wrote keeps the place the command gave it.
  for (const TSelection& before : SelectionsBefore_) {
    if (before.Edit->text() != before.Text) continue;
    if (before.Length <= 0)
      before.Edit->setCursorPosition(before.Cursor);
    else if (before.Cursor == before.Start)
      before.Edit->setSelection(before.Start + before.Length, -before.Length);
    else
      before.Edit->setSelection(before.Start, before.Length);
  }
  SelectionsBefore_.clear();
}

void TForm1::DisplayDestroyed() {
  CancelCommand();
  if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != this) box->close();
  close();
}

TForm1::~TForm1() {
  QCoreApplication::instance()->removeNativeEventFilter(DisplayWatch_.get());
  if (CommandRunning()) {
    SetComputing(false);
    QCoreApplication::instance()->removeEventFilter(this);
  }
  // The runner waits for a running command before the controls go.
  Runner_.reset();
}

bool TForm1::CommandRunning() const { return Runner_->Running(); }

void TForm1::Button1Click() { StartCommand(); }

void TForm1::UpDown1Click() { StartCommand(); }

// The running command owns the count; no edit reaches the field meanwhile.
void TForm1::Edit6Change() {
  if (!CommandRunning()) Command_.RepeatCountChanged(*this);
}

void TForm1::StartCommand() {
  if (CommandRunning()) return;
  Edit1->Remember(Edit1->text());
  SetInputEnabled(false);
  QCoreApplication::instance()->installEventFilter(this);
  ProgressPanel_->Reset();
  SetComputing(true);
  Runner_->Start();
}

void TForm1::CancelCommand() {
  if (!CommandRunning()) return;
  Runner_->Cancel();
  ProgressPanel_->ShowCancelling();
}

void TForm1::CommandEnded() {
  SetComputing(false);
  QCoreApplication::instance()->removeEventFilter(this);
  SetInputEnabled(true);
}

void TForm1::SetComputing(bool computing) {
  if (computing == Computing_) return;
  Computing_ = computing;
  GIFImage1->SetPaused(computing);
  if (computing) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    ComputingClock_.start();
    PanelDelay_->start();
  } else {
    QGuiApplication::restoreOverrideCursor();
    PanelDelay_->stop();
    ProgressPanel_->hide();
  }
}

QLineEdit* TForm1::Field(TField field) const {
  switch (field) {
    case TField::fdExpression: return Edit1;
    case TField::fdValue1: return Edit2;
    case TField::fdValue2: return Edit3;
    case TField::fdValue3: return Edit4;
    case TField::fdAnswer: return Edit5;
    case TField::fdRepeatCount: return Edit6;
    case TField::fdLetters: return Edit7;
  }
  return Edit1;
}

std::string TForm1::FieldText(TField field) const {
  return Field(field)->text().toStdString();
}

void TForm1::SetFieldText(TField field, const std::string& text) {
  QLineEdit* edit = Field(field);
  edit->setText(QString::fromStdString(text));
  // A long answer shows its sign and leading digits, not its end.
  if (field == TField::fdAnswer) edit->home(false);
}

TNumberMode TForm1::Mode() const {
  return RadioReal->isChecked() ? TNumberMode::nmReal : TNumberMode::nmComplex;
}

bool TForm1::MeasureTime() const { return CheckBox1->isChecked(); }

int TForm1::Decimals() const { return UpDown1->Position(); }

void TForm1::SetGridRow(int row, const std::string& text) {
  if (QTableWidgetItem* cell = StringGrid1->item(row, 0))
    cell->setText(QString::fromStdString(text));
}

void TForm1::ShowMessage(const std::string& text, const std::string& caption) {
  ShowModalBox(caption, text, false);
}

void TForm1::ShowErrorBox(const std::string& text) { ShowModalBox(ProgramName, text, true); }

void TForm1::ShowCancelled(const std::string& text) {
  SetGridRow(0, "");
  SetGridRow(1, text);
}

void TForm1::Progress(std::int64_t done, std::int64_t total, double part) {
  ProgressPanel_->Report(done, total, part, std::chrono::milliseconds(ComputingClock_.elapsed()));
}

std::chrono::milliseconds TForm1::FirstProgress() const { return PanelDelay; }

// A modal box with the text, the caption, the icon of an error or none, and
// one OK button; returns when the user has closed it. A command waits on it
// without computing, so the picture plays meanwhile.
void TForm1::ShowModalBox(const std::string& caption, const std::string& text, bool error) {
  const bool computing = Computing_;
  SetComputing(false);
  QMessageBox box(this);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setIcon(error ? QMessageBox::Critical : QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  // A box is as wide as its text; a short text would leave no room for its
  // caption beside the title bar's buttons, which window managers draw in a
  // bold title font.
  QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titleFont.setBold(true);
  const int button = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 24);
  const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) +
                     TitleBarButtons * button;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();
  SetComputing(computing);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    Button1->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  CancelCommand();
  QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!IsUserInput(type)) return false;
  QWidget* target = nullptr;
  if (QWindow* handle = windowHandle(); handle != nullptr && watched == handle) {
    // Seen here before Qt hands the focus to the control under a click.
    target = IsMouseButton(type) ? childAt(static_cast<QMouseEvent*>(event)->position().toPoint())
                                 : this;
  } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
    // Boxes are windows of their own and take their input as usual.
    if (widget->window() != this) return false;
    target = widget;
  } else {
    return false;
  }
  if (target == ProgressPanel_->CancelButton() && IsMouseButton(type)) return false;
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    CancelCommand();
  } else if (type == QEvent::ShortcutOverride) {
    // Claimed for the key press, which is dropped in turn: no access key fires.
    event->accept();
  }
  return true;
}

}  // namespace veltrix

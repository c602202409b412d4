// Renders the main window after a sample evaluation into a PNG file, for the
// README: veltrix-screenshot OUTPUT.png. Message boxes go to the standard
// error stream instead of waiting for a person.
#include <QApplication>
#include <QElapsedTimer>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "GifImage.h"
#include "MathApplication.h"

namespace {

class TScriptedForm : public veltrix::TForm1 {
 public:
  void ShowMessage(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  void ShowErrorBox(const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", veltrix::kProgramName, text.c_str());
  }
};

void Settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("Usage: veltrix-screenshot OUTPUT.png\n", stderr);
    return 2;
  }

  TScriptedForm form;
  using veltrix::TField;
  form.SetFieldText(TField::fdExpression, "simpson(sin(x), 0, pi, 20, x)");
  form.show();
  Settle(200);
  form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();

  // Halfway through the picture the curve shows half traced.
  if (auto* picture = form.findChild<veltrix::TGIFImage*>(QStringLiteral("GIFImage1"));
      picture != nullptr && picture->Movie() != nullptr) {
    picture->Movie()->setPaused(true);
    picture->Movie()->jumpToFrame(picture->Movie()->frameCount() / 2);
  }
  Settle(300);

  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "veltrix-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// Renders the main window into a PNG file, for the README: after a sample
// evaluation (veltrix-screenshot OUTPUT.png), or with the progress panel of a
// long one (veltrix-screenshot --progress OUTPUT.png), which is then
// cancelled. Message boxes go to the standard error stream instead of waiting
// for a person.
#include <QApplication>
#include <QElapsedTimer>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <string_view>

#include "GifImage.h"
#include "MathApplication.h"
#include "ProgressPanel.h"

namespace {

class TScriptedForm : public veltrix::TForm1 {
 public:
  // The sample commands stay out of the user's history.
  TScriptedForm() : TForm1(veltrix::DefaultPictureFile(), "") {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
  void ShowErrorBox(const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", veltrix::ProgramName, text.c_str());
  }
};

void Settle(int milliseconds, const std::function<bool()>& done = [] { return false; }) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds && !done())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool progress = argc == 3 && std::string_view(argv[1]) == "--progress";
  if (argc != 2 && !progress) {
    std::fputs("Usage: veltrix-screenshot [--progress] OUTPUT.png\n", stderr);
    return 2;
  }
  const char* const output = argv[argc - 1];

  TScriptedForm form;
  using veltrix::TField;
  form.SetFieldText(TField::fdExpression, "simpson(sin(x), 0, pi, 20, x)");
  form.show();
  Settle(200);
  auto* evaluate = form.findChild<QPushButton*>(QStringLiteral("Button1"));
  evaluate->click();
  Settle(30000, [&] { return !form.CommandRunning(); });

  // Halfway through the picture the curve shows half traced.
  if (auto* picture = form.findChild<veltrix::TGIFImage*>(QStringLiteral("GIFImage1"));
      picture != nullptr && picture->Movie() != nullptr) {
    picture->Movie()->setPaused(true);
    picture->Movie()->jumpToFrame(picture->Movie()->frameCount() / 2);
  }
  Settle(300);

  if (progress) {
    // Long enough for a few reports, the numbers of a person's long job.
    form.SetFieldText(TField::fdExpression, "simpson(sin(x), 0, pi, 1000, x)");
    form.SetFieldText(TField::fdRepeatCount, "300000");
    evaluate->click();
    auto* panel = form.findChild<veltrix::TProgressPanel*>(QStringLiteral("ProgressPanel"));
    Settle(30000, [&] { return panel->isVisible() && !panel->TimeLine().isEmpty(); });
    Settle(1000);
  }

  const bool saved = form.grab().save(QString::fromLocal8Bit(output), "PNG");
  // Closing cancels a command still running.
  form.close();
  Settle(30000, [&] { return !form.CommandRunning(); });
  if (!saved) {
    std::fprintf(stderr, "veltrix-screenshot: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

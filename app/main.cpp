// The program start: answers --version and --help without a display, then
// creates the main window, shows it and runs the message loop until the
// window is closed. The calculator itself takes no arguments.
#include <QApplication>
#include <cstdio>
#include <string_view>

#include "MathApplication.h"
#include "Version.h"

namespace {

constexpr const char* Usage =
    "Usage: veltrix [-h | --help | --version]\n"
    "Starts the calculator window. Qt's own options, such as -platform, are\n"
    "accepted too; the calculator itself takes no arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::printf("veltrix %s\n", VELTRIX_VERSION);
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
  }

  // Takes out the options Qt knows; whatever is left is not ours either.
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("veltrix"));
  QApplication::setApplicationVersion(QStringLiteral(VELTRIX_VERSION));
  // Lets the desktop match the window to its entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(VELTRIX_APP_ID));
  if (argc > 1) {
    std::fprintf(stderr, "veltrix: unexpected argument '%s'\n%s", argv[1], Usage);
    return 2;
  }

  veltrix::TForm1 Form1;
  QApplication::setWindowIcon(Form1.windowIcon());
  Form1.show();
  return application.exec();
}

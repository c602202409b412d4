/*
 * Draws and erases a one-line progress report and measures the terminal it is drawn on. Update
 * asks for the shape, builds the line with Text from the time since Start, cuts it to the width
 * and records what was drawn; Erase uses that record to remove it. The helpers at the top turn
 * counts, rates and seconds into text. Standard error's width is kept between calls and measured
 * again only after a resize signal.
 */
#include "ProgressLine.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <ostream>
#include <utility>

namespace veltrix {

namespace {

// 1234567 -> "1,234,567"
std::string Grouped(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  std::string text;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes before a digit when the digits still to come, itself included, are a multiple
    // of three: in 1234567, before the 2 (6 left) and the 5 (3 left).
    if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
    text += digits[k];
  }
  return text;
}

std::string Rate(double perSecond) {
  char text[32];
  if (perSecond >= 1e6)
    std::snprintf(text, sizeof text, "%.1fM/s", perSecond / 1e6);
  else if (perSecond >= 1e4)
    std::snprintf(text, sizeof text, "%.1fk/s", perSecond / 1e3);
  else
    std::snprintf(text, sizeof text, "%.0f/s", perSecond);
  return text;
}

// "4 s", "2 min 5 s", "3 h 20 min"
std::string Duration(double seconds) {
  // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1 min 0 s", never "60
  // s".
  const auto s = static_cast<std::int64_t>(seconds + 0.5);
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  if (s < 100 * 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
  return "more than 100 h";
}

}  // namespace

TTerminalShape StandardErrorShape() {
  // Set at first, so that the first call measures without waiting for a signal.
  static std::atomic<bool> resized{true};
  static int columns = 0;
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = [](int) { resized.store(true); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGWINCH, &action, nullptr) == 0;
  }();
  static_cast<void>(installed);
  // The flag is cleared before the width is read: a resize during the ioctl sets it again, and the
  // next call measures anew.
  if (resized.exchange(false)) {
    struct winsize size {};
    columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  }
  const char* term = std::getenv("TERM");
  return {columns, term == nullptr || term[0] == '\0' || std::string_view(term) == "dumb"};
}

TProgressLine::TProgressLine(std::ostream& out, std::string unitName,
                             std::function<TTerminalShape()> shape)
    : Out_(out), UnitName_(std::move(unitName)), Shape_(std::move(shape)), Start_(TClock::now()) {}

void TProgressLine::Start() { Start_ = TClock::now(); }

std::string TProgressLine::Text(std::int64_t done, std::int64_t total, TClock::duration elapsed,
                                const std::string& unitName) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  if (total <= 1) return "evaluating, " + Duration(seconds) + " elapsed";
  std::string text = Grouped(done) + " of " + Grouped(total) + " " + unitName;
  // With nothing done or no time passed there is no rate to divide by, so the counts stand alone.
  if (done <= 0 || seconds <= 0) return text;
  const double rate = static_cast<double>(done) / seconds;
  // With 1,204,000 of 5,000,000 done in 1 s, 3,796,000 remain; at that rate they take 3.15 s,
  // shown as "3 s left".
  const double left = static_cast<double>(total - done) / rate;
  return text + ", " + Rate(rate) + ", " + Duration(left) + " left";
}

void TProgressLine::Update(std::int64_t done, std::int64_t total) {
  const TTerminalShape shape = Shape_ ? Shape_() : TTerminalShape{};
  std::string text = Text(done, total, TClock::now() - Start_, UnitName_);
  // One column short of the width: a line that fills it would wrap.
  if (shape.Columns > 0) {
    const auto fits = static_cast<std::size_t>(shape.Columns - 1);
    if (text.size() > fits) text.resize(fits);
    // Blanks beyond a narrowed width would wrap in their turn.
    DrawnSize_ = std::min(DrawnSize_, fits);
  }
  // \r goes back to the line's start; ESC [K clears what a longer text left,
  // where a plain terminal gets blanks over it instead.
  Out_ << '\r' << text;
  if (shape.Plain)
    Out_ << std::string(DrawnSize_ > text.size() ? DrawnSize_ - text.size() : 0, ' ');
  else
    Out_ << "\x1b[K";
  Out_.flush();
  Drawn_ = true;
  // A shorter text does not lower the size, so Erase blanks the widest one drawn.
  DrawnSize_ = std::max(DrawnSize_, text.size());
  DrawnPlain_ = shape.Plain;
}

void TProgressLine::Erase() {
  if (!Drawn_) return;
  if (DrawnPlain_)
    Out_ << '\r' << std::string(DrawnSize_, ' ') << '\r';
  else
    Out_ << "\r\x1b[K";
  Out_.flush();
  Drawn_ = false;
  DrawnSize_ = 0;
}

}  // namespace veltrix

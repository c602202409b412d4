// The picture's options as veltrix-cli reads them, without Qt: veltrix-cli
// checks them before it opens the plot plug-in.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "Plot.h"

namespace veltrix {

std::optional<TPlotFormat> PlotFormatOf(const std::string& path) {
  // The path must be longer than the suffix, so ".png" alone is refused.
  if (path.size() <= 4) return std::nullopt;
  std::string suffix = path.substr(path.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix == ".png") return TPlotFormat::pfPng;
  if (suffix == ".svg") return TPlotFormat::pfSvg;
  return std::nullopt;
}

std::optional<TPlotSize> ReadPlotSize(const std::string& text) {
  // The first x splits the text; a second one lands among the height's digits, so "800x500x2" is
  // refused.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  const auto side = [](std::string_view digits) -> std::optional<int> {
    // At most five digits, so the value (99999 at most) fits an int and from_chars cannot
    // overflow.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (v < MinPlotSide || v > MaxPlotSide) return std::nullopt;
    return v;
  };
  const std::string_view all(text);
  const auto w = side(all.substr(0, x));
  const auto h = side(all.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return TPlotSize{*w, *h};
}

namespace {

// A finite decimal number, all of the text.
std::optional<double> ReadNumber(std::string_view text) {
  // from_chars would also read "inf" and "nan"; the permitted characters keep them out.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "1-2" has only permitted characters, but parsing stops at the "-", so end falls short and it
  // is refused; "1e999" fails through ec as out of range.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<TPlotRange> ReadPlotRange(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto low = ReadNumber(std::string_view(text).substr(0, colon));
  const auto high = ReadNumber(std::string_view(text).substr(colon + 1));
  // Equal ends are refused too, so the span is never zero. A second colon, as in "1:2:3", already
  // fails in ReadNumber.
  if (!low || !high || !(*low < *high)) return std::nullopt;
  return TPlotRange{*low, *high};
}

std::optional<TPlotLog> ReadPlotLog(const std::string& text) {
  if (text.empty()) return std::nullopt;
  TPlotLog log;
  for (const char c : text) {
    // An unknown letter is bound to log.X only to give the reference a target; the next line
    // returns before anything is written through it. An axis already set means a repeated letter,
    // so "xx" is refused while "yx" passes.
    bool& axis = c == 'x' ? log.X : c == 'y' ? log.Y : c == 'c' ? log.Colour : log.X;
    if ((c != 'x' && c != 'y' && c != 'c') || axis) return std::nullopt;
    axis = true;
  }
  return log;
}

std::optional<double> ReadPlotScale(const std::string& text) {
  const auto scale = ReadNumber(text);
  // Both limits are themselves accepted: 0.25 and 8 pass.
  if (!scale || *scale < MinPlotScale || *scale > MaxPlotScale) return std::nullopt;
  return scale;
}

}  // namespace veltrix

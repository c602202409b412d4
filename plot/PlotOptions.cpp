// The picture's options as veltrix-cli reads them, without Qt: veltrix-cli
// checks them before it opens the plot plug-in.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "Plot.h"

namespace veltrix {

std::optional<TPlotFormat> PlotFormatOf(const std::string& path) {
  if (path.size() <= 4) return std::nullopt;
  std::string suffix = path.substr(path.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (suffix == ".png") return TPlotFormat::pfPng;
  if (suffix == ".svg") return TPlotFormat::pfSvg;
  return std::nullopt;
}

std::optional<TPlotSize> ReadPlotSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  const auto side = [](std::string_view digits) -> std::optional<int> {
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

}  // namespace veltrix

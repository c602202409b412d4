// The plot plug-in's entry point: TPlot and its toolkit behind TPlotJob.
#include "PlotJob.h"

namespace veltrix {
namespace {

class TToolkitPlot final : public TPlotJob {
 public:
  TToolkitPlot(const TPlotSetup& setup, const std::string& path, TPlotFormat format)
      : Plot_(setup, path, format) {}

  void Point(const TPointResult& point) override { Plot_.Point(point); }
  int Open() override { return Plot_.Open(); }
  std::optional<TPlotFailure> Finish(const TCancelToken* cancel) override { return Plot_.Finish(cancel); }
  void Abandon() override { Plot_.Abandon(); }
  std::int64_t Values() const override { return Plot_.Values(); }
  std::int64_t NoValue() const override { return Plot_.NoValue(); }
  std::int64_t NotPositive() const override { return Plot_.NotPositive(); }

 private:
  TPlotToolkit Toolkit_;  // made first and ended last: the plot paints with it
  TPlot Plot_;
};

}  // namespace
}  // namespace veltrix

extern "C" __attribute__((visibility("default"))) veltrix::TPlotJob* VeltrixOpenPlot(
    const veltrix::TPlotSetup& setup, const std::string& path, veltrix::TPlotFormat format) {
  try {
    return new veltrix::TToolkitPlot(setup, path, format);
  } catch (...) {
    return nullptr;
  }
}

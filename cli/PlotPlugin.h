// veltrix-cli's side of the plot plug-in (PlotJob.h): found beside the
// program, at VELTRIX_PLOT_PLUGIN_FROM_BIN from the folder of
// /proc/self/exe, the same in the build tree and once installed; opened on
// the first picture and kept for the life of the process, since Qt does not
// expect to be unloaded.
#pragma once

#include <memory>
#include <string>

#include "PlotJob.h"

namespace veltrix {

// The job of one picture, or null with the reason (the plug-in is missing
// or does not load, or memory ran out) in error.
std::unique_ptr<TPlotJob> OpenPlotJob(const TPlotSetup& setup, const std::string& path,
                                      TPlotFormat format, std::string& error);

}  // namespace veltrix

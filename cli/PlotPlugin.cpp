/*
 * Loads the plot plug-in when the first job is asked for and passes each request to its entry
 * point.
 */
#include "PlotPlugin.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace veltrix {

namespace {

std::string PluginPath() {
  std::string program(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0) return VELTRIX_PLOT_PLUGIN_INSTALLED;
  // readlink writes no terminating null, so its result sets the length. For a program /opt/bin/x
  // the path then starts with /opt/bin/, slash included.
  program.resize(static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + VELTRIX_PLOT_PLUGIN_FROM_BIN;
}

// The entry, or null and why; looked up once.
struct TEntry {
  TOpenPlot Open = nullptr;
  std::string Error;
};

TEntry LoadEntry() {
  TEntry entry;
  const std::string path = PluginPath();
  // The handle is not closed on success, as Open points into the library's code.
  void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    entry.Error = "the plot plug-in cannot be loaded: " + std::string(reason != nullptr ? reason : path);
    return entry;
  }
  entry.Open = reinterpret_cast<TOpenPlot>(dlsym(handle, OpenPlotEntry));
  if (entry.Open == nullptr) entry.Error = path + " has no entry point " + OpenPlotEntry;
  return entry;
}

}  // namespace

std::unique_ptr<TPlotJob> OpenPlotJob(const TPlotSetup& setup, const std::string& path,
                                      TPlotFormat format, std::string& error) {
  // A failed load is kept as well: later calls get the same error without another try.
  static const TEntry entry = LoadEntry();
  if (entry.Open == nullptr) {
    error = entry.Error;
    return nullptr;
  }
  std::unique_ptr<TPlotJob> job(entry.Open(setup, path, format));
  if (!job) error = "out of memory";
  return job;
}

}  // namespace veltrix

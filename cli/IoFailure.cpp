/*
 * Builds the read and write failure texts from one shared pattern, and prints the write one with
 * the program's name, flushed at once.
 */
#include "IoFailure.h"

#include <cstring>
#include <ostream>

#include "CliOptions.h"

namespace veltrix {

namespace {

// error is an errno value the caller has saved, since errno itself may change before the text is
// made.
std::string Cannot(std::string_view verb, std::string_view name, int error) {
  return "cannot " + std::string(verb) + " " + std::string(name) + ": " + std::strerror(error);
}

}  // namespace

std::string CannotReadMessage(std::string_view input, int error) {
  return Cannot("read", input, error);
}

std::string CannotWriteMessage(std::string_view output, int error) {
  return Cannot("write", output, error);
}

int ReportCannotWrite(std::ostream& err, std::string_view output, int error) {
  err << "veltrix-cli: " << CannotWriteMessage(output, error) << '\n';
  err.flush();
  return ceUsage;
}

}  // namespace veltrix

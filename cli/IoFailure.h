// The one line by which veltrix-cli reports a file or stream it could not
// read or write: "veltrix-cli: cannot write OUTPUT: REASON" or "veltrix-cli:
// cannot read FILE: REASON", REASON the system's text for errno, always on
// standard error and with status 2, whatever the output format.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace veltrix {

// What the messages call the standard streams.
inline constexpr std::string_view StandardInputName = "standard input";
inline constexpr std::string_view StandardOutputName = "standard output";

// What a run that ran out of memory reports, with its line in a session:
// "veltrix-cli: line 3: out of memory".
inline constexpr std::string_view OutOfMemoryText = "out of memory";

// "cannot read FILE: REASON" and "cannot write OUTPUT: REASON".
std::string CannotReadMessage(std::string_view input, int error);
std::string CannotWriteMessage(std::string_view output, int error);

// Writes "veltrix-cli: cannot write OUTPUT: REASON" on err and gives the
// status of the run (2).
int ReportCannotWrite(std::ostream& err, std::string_view output, int error);

}  // namespace veltrix

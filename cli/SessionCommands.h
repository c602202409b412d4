// The session commands: a line whose first non-blank character is ":" names
// a command, and the rest of the line, blanks trimmed, is its argument. The
// setting commands mirror the long options and change the session's
// settings through the same checks; :show, :help and :quit are the session's
// own. No state: the session keeps the settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"

namespace veltrix {

struct TCommandResult {
  enum TKind { ckDone, ckListing, ckQuit, ckFailed } Kind = ckDone;
  std::string Text;  // the listing, or the message of a failed command
};

// line is the command line with its leading blanks removed: ":times 10".
TCommandResult RunSessionCommand(std::string_view line, TCliSettings& settings);

// The settings as the commands that set them, one a line.
std::string SettingsAsCommands(const TCliSettings& settings);

// The text of :help.
std::string SessionHelp();

// The command words after the colon, "complex" to "quit", for completion.
const std::vector<std::string_view>& SessionCommandWords();

}  // namespace veltrix

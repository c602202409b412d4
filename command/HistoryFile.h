// The history file that veltrix-cli's interactive sessions and the window's
// recall share: the texts typed, oldest first, in libedit's history format
// (a "_HiStOrY_V2_" line, then one entry a line with blanks, control
// characters and backslashes written as octal escapes), so that files of
// earlier versions read as before. Writers only ever append one entry at a
// time under a lock, and trimming to the newest entries rewrites the file
// from what it holds at that moment, so that sessions and windows writing at
// once lose none of each other's lines. Keeps no state but the path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// The entries a history keeps; the file may hold a tenth more between trims.
inline constexpr std::size_t HistoryLimit = 1000;

// $XDG_STATE_HOME/veltrix/history, ~/.local/state/veltrix/history without
// it (a relative XDG_STATE_HOME counts as unset); empty when neither names
// a place.
std::string DefaultHistoryPath();

// One entry as a line of the file, and back; Decode also reads the forms
// libedit writes in other locales (\M-x, \^x, \n, ...).
std::string EncodeHistoryEntry(std::string_view entry);
std::string DecodeHistoryEntry(std::string_view line);

class THistoryFile {
 public:
  explicit THistoryFile(std::string path, std::size_t limit = HistoryLimit);

  const std::string& Path() const { return Path_; }
  // Why the last Read or Append failed: the system's text, or "not a
  // history file" for a file of something else, which is never written.
  const std::string& Error() const { return Error_; }

  // The newest entries up to the limit, oldest first; none for a missing
  // file. False, with entries empty, when the file cannot be read.
  bool Read(std::vector<std::string>& entries);
  // Appends entry unless it equals the newest entry, creating the file and
  // its folders (for the user alone) as needed; once the file holds a tenth
  // more than the limit, it is rewritten with the newest entries.
  bool Append(std::string_view entry);

 private:
  bool Fail(int error);
  bool Fail(const char* reason);

  std::string Path_;
  std::size_t Limit_;
  std::string Error_;
};

}  // namespace veltrix

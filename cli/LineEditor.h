// The line source of an interactive session: the prompt "> ", line editing
// and history through libedit, and Tab completion (Completion.h) of the
// current mode's names, the session commands and their values. The history is the file the window's
// recall shares (HistoryFile.h): each line is appended as it is entered, and
// the history is read anew before each prompt, so that lines of other
// sessions and of the window come up too. A history file that cannot be read
// or written gives one warning each; the session goes on with the lines it
// could not save kept in memory.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "HistoryFile.h"
#include "LineSource.h"
#include "NumberMode.h"

struct editline;
struct history;

namespace veltrix {

class TLineEditor final : public TLineSource {
 public:
  // warnings get the history warnings; mode tells the session's number
  // mode, whose names Tab completes.
  TLineEditor(std::ostream& warnings, std::function<TNumberMode()> mode);
  // Whether libedit, opened on the first call, can be used; why not if not.
  // Only then may an editor be made.
  static bool Available(std::string& why);
  ~TLineEditor() override;
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  TRead Next(std::string& line) override;
  std::string ErrorMessage() const override { return ""; }
  bool Interactive() const override { return true; }
  TNumberMode Mode() const { return Mode_(); }


 private:
  void LoadHistory();
  void SaveHistory(const std::string& line);
  void Warn(const std::string& message);

  std::ostream& Warnings_;
  std::function<TNumberMode()> Mode_;
  std::FILE* Terminal_;
  editline* Editor_ = nullptr;
  history* History_ = nullptr;
  THistoryFile HistoryFile_;
  // The lines entered since a write failed, newest last.
  std::vector<std::string> Unsaved_;
  bool LoadWarned_ = false;
  bool SaveWarned_ = false;
};

}  // namespace veltrix

// The line source of an interactive session: the prompt "> ", line editing
// and history through libedit, history kept across runs in
// $XDG_STATE_HOME/veltrix/history (~/.local/state/veltrix/history by default),
// and Tab completion of the function names, the constants and the session
// commands. A history file that cannot be read or written gives one warning
// each and the session goes on without it.
#pragma once

#include <iosfwd>
#include <string>

#include "LineSource.h"

struct editline;
struct history;

namespace veltrix {

class TLineEditor final : public TLineSource {
 public:
  // warnings get the history warnings.
  explicit TLineEditor(std::ostream& warnings);
  ~TLineEditor() override;
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  TRead Next(std::string& line) override;
  std::string ErrorMessage() const override { return ""; }
  bool Interactive() const override { return true; }

  // Where the history is kept; empty when neither XDG_STATE_HOME nor HOME
  // names a place.
  static std::string HistoryPath();

 private:
  void LoadHistory();
  void SaveHistory();
  void Warn(const std::string& message);

  std::ostream& Warnings_;
  std::FILE* Terminal_;
  editline* Editor_ = nullptr;
  history* History_ = nullptr;
  std::string HistoryPath_;
  bool SaveWarned_ = false;
};

}  // namespace veltrix

#include "LineEditor.h"

#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string_view>
#include <vector>

#include "Completion.h"
#include "SessionCommands.h"
#include "TextTrim.h"

namespace veltrix {

namespace {

constexpr int HistorySize = 1000;

const char* Prompt(EditLine*) { return "> "; }

// Tab: completes the word before the cursor as far as it is certain
// (Completion.h); when nothing more is, the names it may become are listed
// below the line.
unsigned char Complete(EditLine* editor, int) {
  void* data = nullptr;
  el_get(editor, EL_CLIENTDATA, &data);
  const auto* self = static_cast<const TLineEditor*>(data);
  const LineInfo* info = el_line(editor);
  const TCompletion completion =
      CompleteAt(std::string_view(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)),
                 self->Mode());
  if (!completion.Insert.empty()) {
    el_insertstr(editor, completion.Insert.c_str());
    return CC_REFRESH;
  }
  if (completion.Names.empty()) return CC_ERROR;
  FILE* out = nullptr;
  el_get(editor, EL_GETFP, 1, &out);
  std::string list = "\n";
  for (const std::string& name : completion.Names) list += name + "  ";
  list += "\n";
  std::fputs(list.c_str(), out);
  return CC_REDISPLAY;
}

}  // namespace

TLineEditor::TLineEditor(std::ostream& warnings, std::function<TNumberMode()> mode)
    : Warnings_(warnings),
      Mode_(std::move(mode)),
      Terminal_(isatty(STDOUT_FILENO) ? stdout : stderr),
      HistoryFile_(DefaultHistoryPath()) {
  Editor_ = el_init("veltrix-cli", stdin, Terminal_, stderr);
  History_ = history_init();
  HistEvent event;
  history(History_, &event, H_SETSIZE, HistorySize);
  history(History_, &event, H_SETUNIQUE, 1);
  el_set(Editor_, EL_EDITOR, "emacs");
  el_set(Editor_, EL_CLIENTDATA, this);
  // The editor's own handlers while it reads: after Ctrl-Z and fg (SIGCONT)
  // it puts the terminal back in its mode and redraws the prompt and the
  // line, after SIGWINCH it takes the new width; Ctrl-C still reaches the
  // session's handler.
  el_set(Editor_, EL_SIGNAL, 1);
  el_set(Editor_, EL_PROMPT, Prompt);
  el_set(Editor_, EL_HIST, history, History_);
  // The wide form: the narrow one copies the name and the help and never
  // frees the copies.
  el_wset(Editor_, EL_ADDFN, L"veltrix-complete", L"complete a name", Complete);
  el_set(Editor_, EL_BIND, "^I", "veltrix-complete", nullptr);
  el_source(Editor_, nullptr);  // the user's ~/.editrc, as every libedit program reads it
  if (HistoryFile_.Path().empty()) Warn("no history: neither XDG_STATE_HOME nor HOME is set");
}

TLineEditor::~TLineEditor() {
  history_end(History_);
  el_end(Editor_);
}

void TLineEditor::Warn(const std::string& message) {
  Warnings_ << "veltrix-cli: " << message << '\n';
  Warnings_.flush();
}

// The file's lines, then those this session could not save.
void TLineEditor::LoadHistory() {
  std::vector<std::string> lines;
  if (!HistoryFile_.Path().empty() && !HistoryFile_.Read(lines) && !LoadWarned_) {
    LoadWarned_ = true;
    Warn("cannot read history '" + HistoryFile_.Path() + "': " + HistoryFile_.Error());
  }
  lines.insert(lines.end(), Unsaved_.begin(), Unsaved_.end());
  HistEvent event;
  history(History_, &event, H_CLEAR);
  for (const std::string& line : lines) history(History_, &event, H_ENTER, line.c_str());
}

void TLineEditor::SaveHistory(const std::string& line) {
  if (HistoryFile_.Path().empty()) return;
  if (SaveWarned_ || !HistoryFile_.Append(line)) {
    Unsaved_.push_back(line);
    if (Unsaved_.size() > HistoryLimit) Unsaved_.erase(Unsaved_.begin());
  }
  if (Unsaved_.empty() || SaveWarned_) return;
  SaveWarned_ = true;
  Warn("cannot write history '" + HistoryFile_.Path() + "': " + HistoryFile_.Error());
}

TLineSource::TRead TLineEditor::Next(std::string& line) {
  LoadHistory();
  int count = 0;
  errno = 0;
  const char* text = el_gets(Editor_, &count);
  if (text == nullptr || count <= 0) {
    const bool interrupted = count < 0 && errno == EINTR;
    // The line is left as typed; the next prompt starts below it.
    std::fputs("\n", Terminal_);
    std::fflush(Terminal_);
    return interrupted ? TRead::rdInterrupted : TRead::rdEnd;
  }
  line.assign(text, static_cast<std::size_t>(count));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!TrimBlanks(line).empty()) SaveHistory(line);
  return TRead::rdLine;
}

}  // namespace veltrix

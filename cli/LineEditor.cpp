#include "LineEditor.h"

#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string_view>
#include <vector>

#include "Scanner.h"
#include "SessionCommands.h"
#include "TextTrim.h"

namespace veltrix {

namespace {

constexpr int HistorySize = 1000;

const char* Prompt(EditLine*) { return "> "; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsFunction(std::string_view name) {
  const auto functions = [name](const auto& keywords, std::size_t count) {
    return std::find(keywords.begin(), keywords.begin() + count, name) != keywords.begin() + count;
  };
  return functions(RealKeywords, RealFunctionCount) ||
         functions(ComplexKeywords, ComplexFunctionCount);
}

// The names a word may complete to: session commands at the start of a line
// after ":", otherwise the keywords of both modes.
std::vector<std::string_view> Candidates(std::string_view prefix, bool command) {
  std::vector<std::string_view> names;
  if (command) {
    names = SessionCommandWords();
  } else {
    names.assign(RealKeywords.begin(), RealKeywords.end());
    names.insert(names.end(), ComplexKeywords.begin(), ComplexKeywords.end());
  }
  std::erase_if(names, [&](std::string_view name) { return !name.starts_with(prefix); });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Tab: completes the name before the cursor as far as it is unique; a whole
// function name gets its "(", a command its blank. When nothing more is
// certain, the names it may become are listed below the line.
unsigned char Complete(EditLine* editor, int) {
  const LineInfo* info = el_line(editor);
  const char* start = info->cursor;
  while (start > info->buffer && IsNameChar(start[-1])) --start;
  const std::string_view before(info->buffer, static_cast<std::size_t>(start - info->buffer));
  const bool command = !before.empty() && before.back() == ':' &&
                       TrimBlanks(before.substr(0, before.size() - 1)).empty();
  const std::string_view prefix(start, static_cast<std::size_t>(info->cursor - start));
  const std::vector<std::string_view> names = Candidates(prefix, command);
  if (names.empty()) return CC_ERROR;

  // The longest prefix that every candidate shares.
  std::string_view common = names.front();
  for (const std::string_view name : names) {
    std::size_t k = 0;
    while (k < common.size() && k < name.size() && common[k] == name[k]) ++k;
    common = common.substr(0, k);
  }
  std::string insert(common.substr(prefix.size()));
  if (names.size() == 1) insert += command ? " " : IsFunction(names.front()) ? "(" : "";
  if (!insert.empty()) {
    el_insertstr(editor, insert.c_str());
    return CC_REFRESH;
  }
  FILE* out = nullptr;
  el_get(editor, EL_GETFP, 1, &out);
  std::string list = "\n";
  for (const std::string_view name : names) list += std::string(command ? ":" : "") + std::string(name) + "  ";
  list += "\n";
  std::fputs(list.c_str(), out);
  return CC_REDISPLAY;
}

}  // namespace

TLineEditor::TLineEditor(std::ostream& warnings)
    : Warnings_(warnings),
      Terminal_(isatty(STDOUT_FILENO) ? stdout : stderr),
      HistoryFile_(DefaultHistoryPath()) {
  Editor_ = el_init("veltrix-cli", stdin, Terminal_, stderr);
  History_ = history_init();
  HistEvent event;
  history(History_, &event, H_SETSIZE, HistorySize);
  history(History_, &event, H_SETUNIQUE, 1);
  el_set(Editor_, EL_EDITOR, "emacs");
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

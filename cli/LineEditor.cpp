#include "LineEditor.h"

#include <dlfcn.h>
#include <histedit.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Completion.h"
#include "SessionCommands.h"
#include "TextTrim.h"

namespace veltrix {

namespace {

constexpr int HistorySize = 1000;

// libedit is opened when a terminal session starts, so that the other forms
// of veltrix-cli load neither it nor the libraries it brings: each library a
// process maps costs start-up time. Each function the editor calls, as its
// member of TLibedit and its name in the library:
#define VELTRIX_LIBEDIT_FUNCTIONS(X)                                           \
  X(Init, el_init) X(End, el_end) X(Gets, el_gets) X(Get, el_get) X(Set, el_set) \
  X(WSet, el_wset) X(Line, el_line) X(InsertStr, el_insertstr) X(Source, el_source) \
  X(HistoryInit, history_init) X(HistoryEnd, history_end) X(History, history)

struct TLibedit {
#define VELTRIX_MEMBER(member, function) decltype(&::function) member;
  VELTRIX_LIBEDIT_FUNCTIONS(VELTRIX_MEMBER)
#undef VELTRIX_MEMBER
};

// The library's functions, or nullptr with the reason in why; opened once.
const TLibedit* OpenLibedit(std::string* why = nullptr) {
  static std::string failure;
  static const TLibedit* const loaded = []() -> const TLibedit* {
    void* library = ::dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      failure = ::dlerror();
      return nullptr;
    }
    static TLibedit lib;
    bool found = true;
    const auto get = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      found = found && function != nullptr;
    };
#define VELTRIX_LOOK_UP(member, function) get(lib.member, #function);
    VELTRIX_LIBEDIT_FUNCTIONS(VELTRIX_LOOK_UP)
#undef VELTRIX_LOOK_UP
    if (!found) failure = "libedit.so.2 lacks a function of its interface";
    return found ? &lib : nullptr;
  }();
  if (why != nullptr) *why = failure;
  return loaded;
}

const TLibedit& Edit() { return *OpenLibedit(); }

const char* Prompt(EditLine*) { return "> "; }

// Tab: completes the word before the cursor as far as it is certain
// (Completion.h); when nothing more is, the names it may become are listed
// below the line.
unsigned char Complete(EditLine* editor, int) {
  void* data = nullptr;
  Edit().Get(editor, EL_CLIENTDATA, &data);
  const auto* self = static_cast<const TLineEditor*>(data);
  const LineInfo* info = Edit().Line(editor);
  const TCompletion completion =
      CompleteAt(std::string_view(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)),
                 self->Mode());
  if (!completion.Insert.empty()) {
    Edit().InsertStr(editor, completion.Insert.c_str());
    return CC_REFRESH;
  }
  if (completion.Names.empty()) return CC_ERROR;
  FILE* out = nullptr;
  Edit().Get(editor, EL_GETFP, 1, &out);
  std::string list = "\n";
  for (const std::string& name : completion.Names) list += name + "  ";
  list += "\n";
  std::fputs(list.c_str(), out);
  return CC_REDISPLAY;
}

}  // namespace

bool TLineEditor::Available(std::string& why) { return OpenLibedit(&why) != nullptr; }

TLineEditor::TLineEditor(std::ostream& warnings, std::function<TNumberMode()> mode)
    : Warnings_(warnings),
      Mode_(std::move(mode)),
      Terminal_(isatty(STDOUT_FILENO) ? stdout : stderr),
      HistoryFile_(DefaultHistoryPath()) {
  Editor_ = Edit().Init("veltrix-cli", stdin, Terminal_, stderr);
  History_ = Edit().HistoryInit();
  HistEvent event;
  Edit().History(History_, &event, H_SETSIZE, HistorySize);
  Edit().History(History_, &event, H_SETUNIQUE, 1);
  Edit().Set(Editor_, EL_EDITOR, "emacs");
  Edit().Set(Editor_, EL_CLIENTDATA, this);
  // The editor's own handlers while it reads: after Ctrl-Z and fg (SIGCONT)
  // it puts the terminal back in its mode and redraws the prompt and the
  // line, after SIGWINCH it takes the new width; Ctrl-C still reaches the
  // session's handler.
  Edit().Set(Editor_, EL_SIGNAL, 1);
  Edit().Set(Editor_, EL_PROMPT, Prompt);
  Edit().Set(Editor_, EL_HIST, Edit().History, History_);
  // The wide form: the narrow one copies the name and the help and never
  // frees the copies.
  Edit().WSet(Editor_, EL_ADDFN, L"veltrix-complete", L"complete a name", Complete);
  Edit().Set(Editor_, EL_BIND, "^I", "veltrix-complete", nullptr);
  Edit().Source(Editor_, nullptr);  // the user's ~/.editrc, as every libedit program reads it
  if (HistoryFile_.Path().empty()) Warn("no history: neither XDG_STATE_HOME nor HOME is set");
}

TLineEditor::~TLineEditor() {
  Edit().HistoryEnd(History_);
  Edit().End(Editor_);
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
  Edit().History(History_, &event, H_CLEAR);
  for (const std::string& line : lines) Edit().History(History_, &event, H_ENTER, line.c_str());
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
  const char* text = Edit().Gets(Editor_, &count);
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

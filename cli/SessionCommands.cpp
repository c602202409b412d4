/*
 * Parses a colon line and carries it out on the settings it is given. RunSessionCommand splits the
 * word from its argument, finds the word in the Commands table, checks the argument against that
 * row, and then applies a setting, gives a listing or asks for the end of the session. A refusal
 * comes back as a ckFailed result with its message. The settings are listed in the same syntax, so
 * that the lines can be given back as commands.
 */
#include "SessionCommands.h"

#include <algorithm>
#include <optional>

#include "FpFaults.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "TextTrim.h"

namespace veltrix {

namespace {

enum class TArgument { agNone, agOptional, agRequired };

// One row of the table that the lookup, the argument check and the completion words all read.
struct TCommandName {
  std::string_view Word;  // after the colon
  TArgument Argument;
  std::optional<TSetting> Setting;  // none for the session's own commands
};

// :letters alone sets no letters; every other setting needs its value.
constexpr TCommandName Commands[] = {
    {"complex", TArgument::agNone, TSetting::stComplex},
    {"real", TArgument::agNone, TSetting::stReal},
    {"letters", TArgument::agOptional, TSetting::stLetters},
    {"first", TArgument::agRequired, TSetting::stFirst},
    {"second", TArgument::agRequired, TSetting::stSecond},
    {"third", TArgument::agRequired, TSetting::stThird},
    {"times", TArgument::agRequired, TSetting::stTimes},
    {"decimals", TArgument::agRequired, TSetting::stDecimals},
    {"time", TArgument::agRequired, TSetting::stTime},
    {"show", TArgument::agNone, std::nullopt},
    {"help", TArgument::agNone, std::nullopt},
    {"quit", TArgument::agNone, std::nullopt},
};

TCommandResult Failed(std::string message) {
  return {TCommandResult::ckFailed, std::move(message)};
}

// Only A to Z change, whatever the locale; other bytes pass through as they are.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool IsValueSetting(TSetting setting) {
  return setting == TSetting::stFirst || setting == TSetting::stSecond ||
         setting == TSetting::stThird;
}

// A value that parses in neither mode would make every later line report a
// bad value; it is refused when it is given, with the current mode's first
// message. Evaluation errors and faults of a value are the command's to
// report, as the window reports them.
std::optional<std::string> ValueParseError(std::string_view value, TNumberMode mode) {
  std::string message;
  // The current mode goes first, so its message is the one kept. One mode that accepts the value
  // is enough, since the mode may change later: a value that only complex mode parses can be given
  // under :real.
  for (const TNumberMode each : {mode, mode == TNumberMode::nmReal ? TNumberMode::nmComplex
                                                                   : TNumberMode::nmReal}) {
    const TCheckedParse parse = ParseChecked(each, value, "");
    // Cleared after each try, so that a fault raised by a trial parse is not left for later
    // arithmetic.
    ClearFpFaults();
    if (parse.Fault != TFpFault::fpNone || !ParseErrors.HasErrors) return std::nullopt;
    if (message.empty()) message = ParseErrors.Lines[1];
  }
  return "'" + std::string(value) + "' does not parse (" + message + ")";
}

}  // namespace

TCommandResult RunSessionCommand(std::string_view line, TCliSettings& settings) {
  // The caller has made sure of the leading colon; on an empty line substr would throw.
  const std::string_view rest = line.substr(1);
  // Without a blank, find_first_of gives npos, which min turns into the length: for "show" that is
  // 4 and the argument below is empty, where npos would make substr throw.
  const std::size_t wordEnd = std::min(rest.find_first_of(Blanks), rest.size());
  // Commands ignore case, as the language does.
  const std::string word = Lowered(rest.substr(0, wordEnd));
  const std::string_view argument = TrimBlanks(rest.substr(wordEnd));
  // Messages repeat the word as typed: ":TIMES" keeps its capitals though it is looked up as
  // "times".
  const std::string spelled = ":" + std::string(rest.substr(0, wordEnd));

  const TCommandName* command = nullptr;
  for (const TCommandName& name : Commands)
    if (name.Word == word) command = &name;
  if (command == nullptr) return Failed("unknown command '" + spelled + "'");
  if (command->Argument == TArgument::agNone && !argument.empty())
    return Failed("command '" + spelled + "' takes no value");
  if (command->Argument == TArgument::agRequired && argument.empty())
    return Failed("command '" + spelled + "' needs a value");

  // A variable's value is parsed before ApplySetting runs, so one that does not parse leaves the
  // settings as they were.
  if (command->Setting) {
    if (IsValueSetting(*command->Setting))
      if (auto error = ValueParseError(argument, settings.Mode))
        return Failed("command '" + spelled + "': " + *error);
    if (auto error = ApplySetting(settings, *command->Setting, argument))
      return Failed(std::move(*error));
    return {};
  }
  if (word == "show") return {TCommandResult::ckListing, SettingsAsCommands(settings)};
  if (word == "help") return {TCommandResult::ckListing, SessionHelp()};
  // Only quit is left here. Another command without a setting needs its own test above, or it
  // would end the session.
  return {TCommandResult::ckQuit, ""};
}

std::string SettingsAsCommands(const TCliSettings& settings) {
  std::string text = settings.Mode == TNumberMode::nmReal ? ":real\n" : ":complex\n";
  // Empty letters give ":letters" alone, a form the table accepts through agOptional.
  text += settings.Letters.empty() ? ":letters\n" : ":letters " + settings.Letters + "\n";
  text += ":first " + settings.Values[0] + "\n";
  text += ":second " + settings.Values[1] + "\n";
  text += ":third " + settings.Values[2] + "\n";
  text += ":times " + settings.Times + "\n";
  text += ":decimals " + std::to_string(settings.Decimals) + "\n";
  text += settings.MeasureTime ? ":time on\n" : ":time off\n";
  return text;
}

std::string SessionHelp() {
  return R"help(Each line is an expression, evaluated with the current settings, or one of:
  :complex        complex arithmetic
  :real           real arithmetic
  :letters TEXT   the variable letters, first to third (none when TEXT is left out)
  :first TEXT     value of the first variable, a constant expression
  :second TEXT    value of the second variable
  :third TEXT     value of the third variable
  :times N        times to evaluate; decimal, or hexadecimal after "$"
  :decimals D     decimals of the answer, 0 to 9
  :time on|off    report the evaluation time, or not
  :show           the current settings, as the commands that set them
  :help           this text
  :quit           end the session (as does the end of input, or Ctrl-D)
Blank lines and lines that begin with "#" are skipped. Ctrl-C stops a long
evaluation; a repeat count of 0 shows the mode's stored result.
)help";
}

const std::vector<std::string_view>& SessionCommandWords() {
  // Built once, on the first call. The views point at the string literals in Commands, so they
  // stay valid for the whole run.
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> list;
    for (const TCommandName& name : Commands) list.push_back(name.Word);
    return list;
  }();
  return words;
}

}  // namespace veltrix

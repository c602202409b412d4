/*
 * Works out what completion adds to the text before the cursor. CompleteAt walks back over name
 * characters to the start of the word, has PlaceOf judge from the text ahead of it what kind of
 * name fits, and takes the candidates from NamesAt. It narrows them by the typed prefix and
 * returns either text to insert or, when that is empty and several names remain, the list of them.
 * No state is kept between calls.
 */
#include "Completion.h"

#include <algorithm>

#include "Scanner.h"
#include "SessionCommands.h"
#include "TextTrim.h"

namespace veltrix {

namespace {

// The ranges are plain ASCII, so the locale plays no part and a byte of a multibyte character ends
// the word.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), name.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

// What is being completed, and from which names.
enum class TPlace { plCommand, plValue, plName, plNothing };

struct TWord {
  TPlace Place = TPlace::plName;
  std::string_view Command;  // for plValue: the command's word, lower case
};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

// start is where the word before the cursor begins.
TWord PlaceOf(std::string_view before, std::size_t start) {
  // For ":first sin(co" the word starts at co, head is ":first sin(" and the command's word is
  // first, so co is completed as part of its value.
  const std::string_view head = TrimBlanks(before.substr(0, start));
  if (!head.starts_with(':')) return {};
  // The second test asks that the colon touch the word: ": ti" also trims to ":" but goes on,
  // finds no command word and gives plNothing.
  if (head == ":" && before.substr(0, start).ends_with(':')) return {TPlace::plCommand, {}};
  // ":word " then the value: the command's word is the first after the colon.
  const std::string_view rest = head.substr(1);
  const std::string_view word = rest.substr(0, std::min(rest.find_first_of(Blanks), rest.size()));
  for (const std::string_view command : SessionCommandWords())
    if (command == Lowered(word)) return {TPlace::plValue, command};
  return {TPlace::plNothing, {}};
}

std::vector<std::string> Keywords(TNumberMode mode) {
  std::vector<std::string> names;
  if (mode == TNumberMode::nmReal)
    names.assign(RealKeywords.begin(), RealKeywords.end());
  else
    names.assign(ComplexKeywords.begin(), ComplexKeywords.end());
  return names;
}

bool IsFunction(std::string_view name, TNumberMode mode) {
  // The functions stand first in each keyword table, count of them, so a name that stands later is
  // not found here and gets no bracket.
  const auto functions = [name](const auto& keywords, std::size_t count) {
    return std::find(keywords.begin(), keywords.begin() + count, name) != keywords.begin() + count;
  };
  return mode == TNumberMode::nmReal ? functions(RealKeywords, RealFunctionCount)
                                     : functions(ComplexKeywords, ComplexFunctionCount);
}

// The names a word may become at its place, and what follows a whole one.
std::vector<std::string> NamesAt(const TWord& word, TNumberMode mode) {
  switch (word.Place) {
    case TPlace::plCommand: {
      std::vector<std::string> names;
      for (const std::string_view command : SessionCommandWords()) names.emplace_back(command);
      return names;
    }
    case TPlace::plValue:
      if (word.Command == "time") return {"on", "off"};
      if (word.Command == "decimals") return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
      if (word.Command == "first" || word.Command == "second" || word.Command == "third")
        return Keywords(mode);
      return {};
    case TPlace::plName: return Keywords(mode);
    case TPlace::plNothing: return {};
  }
  return {};
}

}  // namespace

TCompletion CompleteAt(std::string_view before, TNumberMode mode) {
  std::size_t start = before.size();
  while (start > 0 && IsNameChar(before[start - 1])) --start;
  const std::string_view prefix = before.substr(start);
  const TWord word = PlaceOf(before, start);
  std::vector<std::string> names = NamesAt(word, mode);
  std::erase_if(names, [&](const std::string& name) { return !StartsWithIgnoringCase(name, prefix); });
  // std::unique drops only equal neighbours, so the sort has to come first; it also puts the
  // listed names in order.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return {};

  // The longest prefix that every name shares.
  std::string_view common = names.front();
  for (const std::string& name : names) {
    std::size_t k = 0;
    while (k < common.size() && k < name.size() && common[k] == name[k]) ++k;
    common = common.substr(0, k);
  }
  TCompletion completion;
  // The typed characters stay as they are: if cos and cosh were left for the prefix co, common
  // would be cos and Insert s.
  completion.Insert = std::string(common.substr(prefix.size()));
  // A word typed in capitals goes on in capitals.
  const bool upper = std::any_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                     std::none_of(prefix.begin(), prefix.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  // An empty prefix, or one of digits and underscores alone, holds no capital, so the names keep
  // their own case.
  if (upper)
    for (char& c : completion.Insert) c = Upper(c);
  if (names.size() == 1) {
    if (word.Place == TPlace::plCommand)
      completion.Insert += ' ';
    else if (IsFunction(names.front(), mode))
      completion.Insert += '(';
  }
  // A constant typed in full returns here with Insert and Names both empty: one name fits and
  // nothing is left to add.
  if (!completion.Insert.empty() || names.size() == 1) return completion;
  for (const std::string& name : names)
    completion.Names.push_back(word.Place == TPlace::plCommand ? ":" + name : name);
  return completion;
}

}  // namespace veltrix

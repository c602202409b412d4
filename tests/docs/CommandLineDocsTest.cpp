// The manual pages and the bash completion against the programs' own --help:
// an option added to one and not the others fails here. The completion is
// also run in bash, on the words bash would hand it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TNames = std::set<std::string>;

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard output of a shell command line.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options a --help text lists: the leading words of each indented line
// that begins with "-" ("  -l, --letters TEXT  ..." gives -l and --letters),
// and those in brackets on the usage line ("[--version | --help]").
TNames HelpOptions(const std::string& help) {
  TNames names;
  for (const std::string& line : Lines(help)) {
    if (line.starts_with("Usage:")) {
      static const std::regex bracketed(R"([\[|]\s*(--?[a-z][a-z0-9-]*))");
      for (std::sregex_iterator it(line.begin(), line.end(), bracketed), end; it != end; ++it)
        names.insert((*it)[1]);
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    if (start < 2 || start == std::string::npos || line[start] != '-') continue;
    std::istringstream words(line.substr(start));
    for (std::string word; words >> word && word.starts_with("-");) {
      if (word.ends_with(",")) word.pop_back();
      names.insert(word.substr(0, word.find('=')));
    }
  }
  return names;
}

// The options a page's OPTIONS section names in its item lines
// ("*-l*, *--letters* _TEXT_").
TNames PageOptions(const std::string& page) {
  TNames names;
  bool inOptions = false;
  static const std::regex bold(R"(\*(-[^*\s]+)\*)");
  for (const std::string& line : Lines(page)) {
    if (line.starts_with("# ")) inOptions = line == "# OPTIONS";
    if (!inOptions || !line.starts_with("*-")) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), bold), end; it != end; ++it)
      names.insert((*it)[1]);
  }
  return names;
}

const std::string kCompletion = VELTRIX_SOURCE_DIR "/data/veltrix-cli.bash";

// Runs the completion function once per case in one bash, in the source's
// data/ folder (for file names); each case is the words after the program
// name, the last being the one completed. Returns each case's offers, sorted
// and joined by blanks.
std::vector<std::string> Complete(const std::vector<std::vector<std::string>>& cases) {
  std::string script = "cd " + Quoted(VELTRIX_SOURCE_DIR "/data") + " && source " +
                       Quoted(kCompletion) + " || exit 1\n";
  for (const std::vector<std::string>& words : cases) {
    script += "COMP_WORDS=(veltrix-cli";
    for (const std::string& word : words) script += " " + Quoted(word);
    script += "); COMP_CWORD=" + std::to_string(words.size()) +
              "; _veltrix_cli; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '\n";
  }
  return Lines(Output("bash -c " + Quoted(script)));
}

TEST(CliManualPage, NamesEveryOptionOfTheHelpAndNoOther) {
  const TNames help = HelpOptions(Output(Quoted(VELTRIX_CLI_PATH) + " --help"));
  ASSERT_TRUE(help.contains("--help")) << "the help text lists no options";
  EXPECT_EQ(PageOptions(ReadFile(VELTRIX_SOURCE_DIR "/docs/veltrix-cli.1.scd")), help);
}

#ifdef VELTRIX_WINDOW_PATH
TEST(WindowManualPage, NamesEveryOptionOfTheHelp) {
  const TNames help = HelpOptions(Output(Quoted(VELTRIX_WINDOW_PATH) + " --help"));
  ASSERT_TRUE(help.contains("--version"));
  const TNames page = PageOptions(ReadFile(VELTRIX_SOURCE_DIR "/docs/veltrix.1.scd"));
  for (const std::string& name : help) EXPECT_TRUE(page.contains(name)) << name;
}
#endif

TEST(CliCompletion, KnowsEveryOptionOfTheHelpAndNoOther) {
  const TNames help = HelpOptions(Output(Quoted(VELTRIX_CLI_PATH) + " --help"));
  const std::string keys = Output("bash -c " + Quoted("source " + Quoted(kCompletion) +
                                                      " && printf '%s\\n' \"${!_veltrix_cli_options[@]}\""));
  const std::vector<std::string> lines = Lines(keys);
  EXPECT_EQ(TNames(lines.begin(), lines.end()), help);
}

struct TCompletionCase {
  std::vector<std::string> words;
  std::string offers;  // sorted, joined by blanks
};

TEST(CliCompletion, OffersOptionsAndTheirValues) {
  const std::string digits = "0 1 2 3 4 5 6 7 8 9";
  const std::vector<TCompletionCase> cases = {
      {{"--de"}, "--decimals"},
      {{"--c"}, "--complex"},
      {{"-d", ""}, digits},
      {{"--decimals", "4"}, "4"},
      // "--decimals=" as bash cuts it: "--decimals" "=" and what follows.
      {{"--decimals", "=", ""}, digits},
      {{"--decimals", "=", "7"}, "7"},
      // A value is any next word: "-d" here is the first variable's value.
      {{"-1", "-d", "--ti"}, "--time --times"},
      {{"-l", ""}, ""},
      {{"-t", "sin(x)", "--vers"}, "--version"},
      {{"--format", ""}, "csv json text"},
      {{"--format", "=", "j"}, "json"},
      {{"-f", "veltrix-cli."}, "veltrix-cli.bash"},
      {{"--file", "=", "org.example.Veltrix.d"}, "org.example.Veltrix.desktop"},
      // After "--" only the expression may follow.
      {{"--", "-"}, ""},
      {{"--", "-d", ""}, ""},
  };
  std::vector<std::vector<std::string>> words;
  for (const TCompletionCase& c : cases) words.push_back(c.words);
  const std::vector<std::string> offers = Complete(words);
  ASSERT_EQ(offers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string shown;
    for (const std::string& word : cases[i].words) shown += " [" + word + "]";
    EXPECT_EQ(offers[i], cases[i].offers) << shown;
  }
}

}  // namespace

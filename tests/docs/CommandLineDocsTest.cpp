// The manual pages and the bash completion against the programs' own --help:
// an option added to one and not the others fails here. The completion is
// also run in bash, on the words bash would hand it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

const std::string Completion = VELTRIX_SOURCE_DIR "/data/veltrix-cli.bash";

// Runs the completion function once per case in one bash, in the source's
// data/ folder (for file names); each case is the words after the program
// name, the last being the one completed. Returns each case's offers, sorted
// and joined by blanks.
std::vector<std::string> Complete(const std::vector<std::vector<std::string>>& cases) {
  std::string script = "cd " + Quoted(VELTRIX_SOURCE_DIR "/data") + " && source " +
                       Quoted(Completion) + " || exit 1\n";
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

// The commands of the EXAMPLES section, each with the lines shown after it.
struct TExample {
  std::string command;
  std::string shown;
};

std::vector<TExample> PageExamples(const std::string& page) {
  std::vector<TExample> examples;
  bool inExamples = false, inBlock = false;
  for (std::string line : Lines(page)) {
    if (line.starts_with("# ")) inExamples = line == "# EXAMPLES";
    if (!inExamples) continue;
    if (line.starts_with("```")) {
      inBlock = !inBlock;
      continue;
    }
    if (!inBlock) continue;
    // The page's source doubles a backslash that the reader sees once.
    for (std::size_t at; (at = line.find("\\\\")) != std::string::npos;) line.erase(at, 1);
    if (line.starts_with("$ "))
      examples.push_back({line.substr(2), ""});
    else if (!examples.empty())
      examples.back().shown += line + "\n";
  }
  return examples;
}

// A time varies from run to run, its form does not; the page shows CSV's
// CR LF as a line break.
std::string WithoutTimes(const std::string& text) {
  static const std::regex time("Evaluation Time: [0-9]+ msec");
  static const std::regex crlf("\r\n");
  return std::regex_replace(std::regex_replace(text, time, "Evaluation Time: N msec"), crlf, "\n");
}

// Each example prints what the page shows, both streams in their order, in
// a folder of its own for the files it writes.
TEST(CliManualPage, ItsExamplesPrintWhatTheyShow) {
  const std::vector<TExample> examples =
      PageExamples(ReadFile(VELTRIX_SOURCE_DIR "/docs/veltrix-cli.1.scd"));
  ASSERT_GE(examples.size(), 5u);
  char folder[] = "/tmp/veltrix-examples-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  for (const TExample& example : examples) {
    const std::string script = "cd " + Quoted(folder) + " && exec 2>&1 && veltrix-cli() { " +
                               Quoted(VELTRIX_CLI_PATH) + " \"$@\"; } && " + example.command;
    EXPECT_EQ(WithoutTimes(Output("bash -c " + Quoted(script))), WithoutTimes(example.shown))
        << example.command;
  }
  std::filesystem::remove_all(folder);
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
  const std::string keys = Output("bash -c " + Quoted("source " + Quoted(Completion) +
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
      {{"-1", "-d", "--ti"}, "--time --times --title"},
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

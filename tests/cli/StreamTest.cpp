// Sessions and the one-shot form as streams: any bytes on a line are
// answered as `veltrix-cli -` answers them, answers reach a pipe before the
// next line is written, a long file runs, Ctrl-C (SIGINT) ends a batch or a
// one-shot command with 130 after what it had, and the JSON form of the
// one-shot command and of a file that cannot be read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "ShownText.h"

namespace {

using veltrix::Shown;
using veltrix::test::RunCli;
using veltrix::test::TPiped;
using veltrix::test::TempFile;
using veltrix::test::TRun;


// Each line goes through the program twice, once as the input of `-` and once as a session with no
// arguments. The two results are compared with each other and not with fixed text, so this test
// holds the forms together whatever the answer is.
TEST(SessionLines, AnyBytesAreAnsweredAsADashAnswersThem) {
  // 1 and 400 zeros is 10^400, above the largest double (about 1.8e308).
  const std::string huge = "1" + std::string(400, '0');
  // The explicit lengths keep the NUL bytes, which would otherwise end the strings. The literal is
  // split before the 2 because "\02" would be read as one octal escape. No entry holds a newline,
  // since a session would take it as two lines.
  const std::vector<std::string> lines = {
      std::string("\0", 1), std::string("1+\0" "2", 4), "\xff\xfe", "\xc3\xa9", "x\x80",
      "1" + std::string(10000000, ' ') + "+1", std::string(2000, '(') + "1", huge, "-",
      "\x1b[2J", "1 2 3", "\t1"};
  for (const std::string& line : lines) {
    const TRun dash = RunCli({"-"}, line + "\n");
    const TRun session = RunCli({}, line + "\n");
    EXPECT_EQ(session.out, dash.out) << Shown(line);
    EXPECT_EQ(session.err, dash.err) << Shown(line);
    EXPECT_EQ(session.status, dash.status) << Shown(line);
  }
}

TEST(SessionLines, ALongFileRunsLineByLine) {
  constexpr int count = 100000;
  std::string input;
  // Even k gives a sum and odd k a comment, so 100000 lines hold 50000 sums. A comment must leave
  // nothing in the output, not even an empty line.
  for (int k = 0; k < count; ++k) input += k % 2 == 0 ? "1+1\n" : "# a comment\n";
  const std::string file = TempFile(input);
  const TRun run = RunCli({"-f", file});
  std::remove(file.c_str());
  EXPECT_EQ(run.status, 0);
  std::string expected;
  for (int k = 0; k < count / 2; ++k) expected += "2.000\n";
  // Compared inside EXPECT_TRUE so that a failure prints the size and not two texts of 300000
  // bytes.
  EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes";
}

// The report is the same plain line on standard error in both formats: JSON output stays empty
// when there is no line to answer.
TEST(SessionLines, AFileThatCannotBeReadIsReportedInEitherFormat) {
  for (const char* format : {"text", "json"}) {
    const TRun missing = RunCli({"--format", format, "-f", "/nonexistent/lines"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "veltrix-cli: cannot read /nonexistent/lines: No such file or directory\n");
    // A folder exists, so it ends in another system error than the missing file, yet with the same
    // status 2.
    const TRun folder = RunCli({"--format", format, "-f", "/tmp"});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "veltrix-cli: cannot read /tmp: Is a directory\n");
  }
  // "-" is standard input.
  const TRun dash = RunCli({"-f", "-"}, "6*7\n");
  EXPECT_EQ(dash.out, "42.000\n");
}

TEST(SessionLines, HelpIsWrittenInTheTextFormOnly) {
  const TRun text = RunCli({}, ":help\n");
  EXPECT_EQ(text.status, 0);
  for (const char* word : {":complex", ":letters TEXT", ":time on|off", ":show", ":quit"})
    EXPECT_NE(text.out.find(word), std::string::npos) << word;
  // Neither command may put plain text among the JSON objects, which a reader parses line by line.
  const TRun json = RunCli({"--format", "json"}, ":help\n:show\n");
  EXPECT_EQ(json.out, "");
  EXPECT_EQ(json.err, "");
}

nlohmann::json OneObject(const TRun& run) {
  EXPECT_EQ(run.err, "");
  // The first newline must also be the last byte, so a second line fails here. Empty output
  // passes, because npos equals size() - 1 wrapped round; parse then throws on it.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
  return nlohmann::json::parse(run.out);
}

TEST(OneShotJson, GivesOneObjectOfLineOne) {
  const nlohmann::json answer = OneObject(RunCli({"--format", "json", "-c", "1/0+i"}));
  // Parsed objects are compared, so key order and spacing are free, but a missing or extra key
  // fails. The division by zero counts as 0 and evaluation goes on, which leaves 0 + i with status
  // 1. Positions are null because the text parsed.
  EXPECT_EQ(answer, nlohmann::json::parse(R"json({"line": 1, "expression": "1/0+i", "mode": "complex",
      "answer": "0.000 + 1.000 * i", "status": 1,
      "messages": ["Evaluation Errors", "Error :  Division by zero"], "positions": null})json"));

  // The bad value x is reported but does not stop the command: the expression still runs, and its
  // fault sets status 4 and leaves no answer.
  const TRun fault = RunCli({"--format=json", "-1", "x", "round(10000000000)"});
  EXPECT_EQ(fault.status, 4);
  EXPECT_EQ(OneObject(fault), nlohmann::json::parse(R"json({"line": 1,
      "expression": "round(10000000000)", "mode": "real", "answer": null, "status": 4,
      "messages": ["ERROR: Bad variable 1", "Invalid floating point operation"],
      "positions": null})json"));

  // The time box becomes an integer field; the messages keep the rest.
  const nlohmann::json timed = OneObject(RunCli({"--format", "json", "-t", "-n", "1000", "1/0"}));
  // Asserted, because at() below throws when the key is missing.
  ASSERT_TRUE(timed.contains("time_ms"));
  EXPECT_TRUE(timed.at("time_ms").is_number_integer());
  EXPECT_GE(timed.at("time_ms").get<int>(), 0);
  EXPECT_EQ(timed.at("messages"),
            nlohmann::json::parse(R"json(["Evaluation errors", "Error :  Division by zero"])json"));
}

// Each message of a text that does not parse has the position of its token
// in characters; the boxes, the title and the letters' messages have none.
TEST(OneShotJson, PositionsStandBesideTheMessages) {
  const nlohmann::json bad = OneObject(RunCli({"--format", "json", "-l", "x1", "-1", "y", "\xc3\xa9 2*"}));
  // The first three entries are the bad value, the title and the complaint about the letter 1. The
  // last two both point at the two-byte é, character 0.
  EXPECT_EQ(bad.at("messages"), nlohmann::json::parse(R"json(["ERROR: Bad variable 1",
      "Parsing errors", "Invalid variable Invalida ( 1 )", "Unknown Symbol", "Factor expected"])json"));
  EXPECT_EQ(bad.at("positions"), nlohmann::json::parse("[null, null, null, 0, 0]"));
  const nlohmann::json many = OneObject(RunCli({"--format", "json", "((((((2"}));
  // Six brackets and a digit fill positions 0 to 6, so 7 is the end of the text, where the closing
  // brackets are missed.
  EXPECT_EQ(many.at("positions"), nlohmann::json::parse("[null, 7, 7, 7, 7, 7]"));
  const nlohmann::json end = OneObject(RunCli({"--format", "json", "1 + 2 *  "}));
  // The trailing blanks count: the text is 9 characters long, and the missing factor is placed at
  // its end, not straight after the * at 6.
  EXPECT_EQ(end.at("positions"), nlohmann::json::parse("[null, 9]"));
}

TEST(OneShotJson, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  // The length 7 takes in the final NUL. Besides the invalid byte FF, the input has a quote, a
  // backslash and a control character, which must be escaped for the output to parse.
  const TRun run = RunCli({"--format", "json", "-"}, std::string("1+\xff\"\\\x01\0", 7));
  EXPECT_EQ(run.status, 3);
  const nlohmann::json object = OneObject(run);
  // EF BF BD is U+FFFD in UTF-8. The NUL is added as a string of its own because a literal would
  // end at it.
  EXPECT_EQ(object.at("expression"), "1+\xef\xbf\xbd\"\\\x01" + std::string(1, '\0'));
}

TEST(SessionPipe, EachAnswerArrivesBeforeTheNextLineIsWritten) {
  TPiped cli({});
  ASSERT_TRUE(cli.Write("1+1\n"));
  // Input is still open here, so an answer held back until end of file would never show up.
  EXPECT_TRUE(cli.WaitForOut("2.000\n")) << cli.Out;
  ASSERT_TRUE(cli.Write(":decimals 1\n2+2\n"));
  EXPECT_TRUE(cli.WaitForOut("4.0\n")) << cli.Out;
  cli.CloseInput();
  EXPECT_EQ(cli.Finish(), 0);
  EXPECT_EQ(cli.Out, "2.000\n4.0\n");
}

// The bad value's box is written before the repetitions start, so the
// signal comes while they run.
TEST(SessionPipe, CtrlCEndsABatchWithWhatItHad) {
  TPiped cli({});
  // $7FFFFFFF is 2147483647 repetitions, enough to be still running when the signal comes. The
  // final 2 must stay unanswered, as the signal ends the whole batch and not just one line.
  ASSERT_TRUE(cli.Write("1\n:times $7FFFFFFF\n:first i\nx+1\n2\n"));
  EXPECT_TRUE(cli.WaitForErr("ERROR: Bad variable 1\n")) << cli.Err;
  cli.Interrupt();
  EXPECT_EQ(cli.Finish(), 130);
  EXPECT_EQ(cli.Out, "1.000\n");
  EXPECT_EQ(cli.Err, "ERROR: Bad variable 1\nEvaluation cancelled\n");
}

// Between two lines the JSON form says that Ctrl-C ended it, as a sweep does.
TEST(SessionPipe, CtrlCBetweenLinesOfAJsonBatchWritesItsObject) {
  TPiped cli({"--format", "json"});
  ASSERT_TRUE(cli.Write("1+1\n"));
  ASSERT_TRUE(cli.WaitForOut("}\n")) << cli.Out;
  // Until the handler is in place, SIGINT would kill the process by default instead of giving
  // status 130.
  ASSERT_TRUE(cli.WaitForInterruptHandler());
  cli.Interrupt();
  EXPECT_EQ(cli.Finish(), 130);
  EXPECT_EQ(cli.Err, "");
  // Skips the object that answers 1+1, leaving what was written after the signal.
  const std::string last = cli.Out.substr(cli.Out.find('\n') + 1);
  // No line was under way, so the object has no line, expression or answer fields, unlike that of
  // an interrupted one-shot command.
  EXPECT_EQ(nlohmann::json::parse(last),
            nlohmann::json::parse(R"json({"status": 130, "messages": ["Evaluation cancelled"]})json"));
}

TEST(OneShotInterrupt, CtrlCEndsTheCommandWith130) {
  TPiped text({"-n", "$7FFFFFFF", "x+1"});
  // The command writes nothing while it repeats, so there is no output to wait for; the handler's
  // presence is the only sign that it can take the signal.
  ASSERT_TRUE(text.WaitForInterruptHandler());
  text.Interrupt();
  EXPECT_EQ(text.Finish(), 130);
  EXPECT_EQ(text.Out, "");
  EXPECT_EQ(text.Err, "Evaluation cancelled\n");

  TPiped json({"--format", "json", "-n", "$7FFFFFFF", "x+1"});
  ASSERT_TRUE(json.WaitForInterruptHandler());
  json.Interrupt();
  EXPECT_EQ(json.Finish(), 130);
  EXPECT_EQ(json.Err, "");
  // The cancelled expression keeps its full object, with a null answer, and the message that the
  // text form sends to standard error moves into it.
  EXPECT_EQ(nlohmann::json::parse(json.Out),
            nlohmann::json::parse(R"json({"line": 1, "expression": "x+1", "mode": "real",
                "answer": null, "status": 130, "messages": ["Evaluation cancelled"],
                "positions": null})json"));
}

}  // namespace

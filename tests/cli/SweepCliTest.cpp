// veltrix-cli --sweep as a person runs it: the table on standard output, the
// refusals of bad options before anything is written, the plot file, the
// worker count that changes nothing, and Ctrl-C in the middle.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace veltrix::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder for plot files, removed afterwards.
class SweepCli : public ::testing::Test {
 protected:
  // The process id keeps test programs that run at the same time out of each other's folders.
  // Tests in one process share the name, so each relies on TearDown having emptied it: several of
  // them count the entries.
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("veltrix-sweep-cli-" + std::to_string(getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }
  std::string In(const std::string& name) const { return (Folder / name).string(); }
  fs::path Folder;
};

// prefix, a count of milliseconds, suffix: the time varies, its form does not.
bool IsTime(const std::string& text, const std::string& prefix, const std::string& suffix) {
  // Demands at least one character between prefix and suffix. It also rules out a text so short
  // that the two overlap, where the length computed below would wrap round.
  if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
    return false;
  const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  // Digits only, so a sign or a decimal point fails.
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST_F(SweepCli, WritesTheTableInEachFormat) {
  // N counts steps, so 0:2:2 gives the three points 0, 1 and 2. At x=1 the division counts as 0
  // and the answer is 0+10, flagged with status 1. The exit status is the largest of the rows'
  // statuses.
  const TRun text = RunCli({"-l", "xy", "-2", "10", "-s", "x=0:2:2", "x/(x-1)+y"});
  EXPECT_EQ(text.out,
            "x\tanswer\tvalue\tstatus\tmessages\n"
            "0\t10.000\t10\t0\t\n"
            "1\t10.000\t10\t1\tEvaluation errors | Error :  Division by zero\n"
            "2\t12.000\t12\t0\t\n");
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.status, 1);

  // Complex mode splits the value into re and im. The -d 1 shortens only the answer column, while
  // re and im are written as plain numbers. CSV rows end in CRLF, the other formats in LF.
  const TRun csv = RunCli({"-c", "--format", "csv", "-d", "1", "-s", "x=-4:4:2", "sqrt(x)"});
  EXPECT_EQ(csv.out,
            "x,answer,re,im,status,messages\r\n"
            "-4,0.0 + 2.0 * i,0,2,0,\r\n"
            "0,0.0 + 0.0 * i,0,0,0,\r\n"
            "4,2.0 + 0.0 * i,2,0,0,\r\n");
  EXPECT_EQ(csv.status, 0);

  // A single step gives just the two ends. 2147483648 is 2^31, one above the largest signed 32-bit
  // integer, and rounding it faults: that row has nulls and status 4, and the sweep still
  // completes.
  const TRun json = RunCli({"--format", "json", "-t", "-s", "x=0:2147483648:1", "round(x)"});
  const std::string points =
      "{\"x\": 0, \"answer\": \"0.000\", \"value\": 0, \"status\": 0, \"messages\": []}\n"
      "{\"x\": 2147483648, \"answer\": null, \"value\": null, \"status\": 4, "
      "\"messages\": [\"Invalid floating point operation\"]}\n";
  EXPECT_EQ(json.out.substr(0, points.size()), points);
  // The min keeps substr from throwing when the output is shorter than expected; the remainder is
  // then empty and IsTime refuses it.
  EXPECT_TRUE(IsTime(json.out.substr(std::min(points.size(), json.out.size())), "{\"time_ms\": ", "}\n"))
      << json.out;
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.status, 4);
}

TEST_F(SweepCli, ReportsTheTimeAndTheParseErrorsAsTheOneShotFormDoes) {
  const TRun timed = RunCli({"-t", "--format", "csv", "-s", "x=0:1:3", "x"});
  // In CSV the time goes to standard error, so the table stays one that a program can read; JSON
  // adds it as a last object instead.
  EXPECT_TRUE(IsTime(timed.err, "Evaluation Time: ", " msec\n")) << timed.err;
  EXPECT_EQ(timed.status, 0);
  const TRun parse = RunCli({"-s", "x=0:1:3", "--plot", In("p.png"), "2*"});
  EXPECT_EQ(parse.out, "");
  EXPECT_EQ(parse.err, "Parsing errors\nFactor expected\n");
  EXPECT_EQ(parse.status, 3);
  // The expression is parsed before the plot file is created, so not even an empty picture
  // appears.
  EXPECT_TRUE(fs::is_empty(Folder));
  const TRun json = RunCli({"--format", "json", "-s", "x=0:1:3", "2*"});
  // The JSON report is the one-shot object, not a row of the table. Position 2 is the end of "2*".
  EXPECT_EQ(json.out, "{\"line\": 1, \"expression\": \"2*\", \"mode\": \"real\", \"answer\": null, "
                      "\"status\": 3, \"messages\": [\"Parsing errors\", \"Factor expected\"], "
                      "\"positions\": [null, 2]}\n");
  EXPECT_EQ(json.status, 3);
}

TEST_F(SweepCli, OneOrEightJobsGiveTheSameBytes) {
  // 1001 by 201 points make 201201 rows. They mix plain values with logarithms of zero and
  // negative numbers, a division by zero at x=0, and faults where x*x*x*y passes the range of
  // round (up to 2.7e10), so rows of every status have to come out in order.
  const std::vector<std::string> sweep = {"--format", "csv", "-l", "xy", "-s", "x=-3000:3000:1000",
                                          "-s", "y=-1:1:200", "ln(x*y)+round(x*x*x*y)/x"};
  std::vector<std::string> one = {"-j", "1"}, eight = {"--jobs", "8"};
  one.insert(one.end(), sweep.begin(), sweep.end());
  eight.insert(eight.end(), sweep.begin(), sweep.end());
  const TRun a = RunCli(one), b = RunCli(eight);
  // Shows that the sweep really wrote its rows; two empty outputs would be equal as well.
  EXPECT_GT(a.out.size(), 5000000u);
  EXPECT_TRUE(a.out == b.out);
  EXPECT_EQ(a.status, 4);
  EXPECT_EQ(b.status, 4);
}

// Under a limit on the address space only some of 1024 threads can start
// (each reserves its stack); the sweep runs on those, with the same bytes.
TEST_F(SweepCli, RunsOnTheWorkersThatCouldStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  // The sweep passes through x=0.5, where the divisor is zero, so the limited run must also
  // reproduce an error row and its status.
  const std::vector<std::string> sweep = {"-s", "x=0:1:100000", "x/(x-0.5)"};
  std::vector<std::string> many = {"-j", "1024"};
  many.insert(many.end(), sweep.begin(), sweep.end());
  // 256L << 20 is 256 MiB. With stacks of 8 MiB, a common default, 1024 threads would reserve 8
  // GiB.
  const TRun one = RunCli(sweep), limited = RunCliOn({"", "", 256L << 20}, many);
  EXPECT_EQ(limited.err, "");
  EXPECT_EQ(limited.status, one.status);
  EXPECT_TRUE(limited.out == one.out) << limited.out.size() << " bytes";
}

// A PNG begins with an 8-byte signature, then the length and type of its first chunk, 4 bytes
// each, so the width is at byte 16 and the height at byte 20, both big-endian.
bool IsPng(const std::string& bytes, unsigned width, unsigned height) {
  // Each byte passes through unsigned char first, because a plain char may be signed: in the
  // height 200, stored as 00 00 00 C8, the C8 would turn negative and spoil the sum.
  const auto big = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
  };
  // The size is tested first, since big(20) reads up to byte 23.
  return bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && big(16) == width &&
         big(20) == height;
}

TEST_F(SweepCli, DrawsThePlotAndWritesTheTableOnlyWhenAsked) {
  // The limits of a sweep are expressions themselves, here 2*pi. With --plot and no --format, the
  // table is left out.
  const TRun plot = RunCli({"-s", "x=0:2*pi:1000", "--plot", In("sin.png"), "--plot-size", "320x200", "sin(x)"});
  EXPECT_EQ(plot.out, "");
  EXPECT_EQ(plot.err, "");
  EXPECT_EQ(plot.status, 0);
  EXPECT_TRUE(IsPng(ReadFile(In("sin.png")), 320, 200));

  // Naming a format asks for the table as well as the picture.
  const TRun both = RunCli({"-l", "xy", "-s", "x=0:1:20", "-s", "y=0:1:10", "--plot", In("heat.svg"),
                            "--format", "text", "x*y"});
  // A header and one row for each pair: 20 and 10 steps give 21 and 11 points, so 232 lines.
  EXPECT_EQ(std::count(both.out.begin(), both.out.end(), '\n'), 1 + 21 * 11);
  EXPECT_NE(ReadFile(In("heat.svg")).find("<svg"), std::string::npos);
  // Nothing but the two pictures: no temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

// The args go between "-l xy" and the expression x+y. The message leaves out the program's name
// and the newline, which the loop adds.
struct RefusedCase {
  std::vector<std::string> args;
  std::string message;
};

TEST_F(SweepCli, RefusesBadInputWithOneLineAndWritesNothing) {
  // A name the program would accept, so each case that uses it is refused for its other option.
  const std::string png = In("never.png");
  // Several values sit just outside a limit: N of 0 and 1000000001, a width of 15, a scale of 9, 0
  // jobs. X and x count as one letter. A bad variable value, which the one-shot form only reports,
  // refuses a sweep. Sweep messages say --sweep even when -s was typed, while those about jobs
  // repeat the spelling used.
  const std::vector<RefusedCase> cases = {
      {{"-s", "x=a:1:4"}, "--sweep 'x=a:1:4': FROM 'a' does not parse (Unknown variable)"},
      {{"-s", "x=0:1/0:4"}, "--sweep 'x=0:1/0:4': TO '1/0' raises an evaluation error (Division by zero)"},
      {{"-s", "x=0:round(10000000000):4"},
       "--sweep 'x=0:round(10000000000):4': TO 'round(10000000000)' ends in a fault (Invalid floating point operation)"},
      {{"-c", "-s", "x=0:2*i:4"}, "--sweep 'x=0:2*i:4': TO '2*i' is not real"},
      {{"-s", "x=0:1:0"}, "--sweep 'x=0:1:0': N '0' is not from 1 to 1000000000"},
      {{"-s", "x=0:1:1000000001"}, "--sweep 'x=0:1:1000000001': N '1000000001' is not from 1 to 1000000000"},
      {{"-s", "x=0:1:4.5"}, "--sweep 'x=0:1:4.5': N '4.5' is not written in decimal digits"},
      {{"-s", "x=0:1"}, "--sweep 'x=0:1': expected LETTER=FROM:TO:N, not 'x=0:1'"},
      {{"-s", "q=0:1:4"}, "--sweep 'q=0:1:4': letter 'q' is not among the letters 'xy'"},
      {{"-s", "x=0:1:4", "-s", "X=0:1:2"}, "--sweep 'X=0:1:2': letter 'X' is swept twice"},
      {{"-s", "x=0:1:4", "-s", "y=0:1:2", "--sweep", "x=0:1:2"}, "--sweep: more than two sweeps ('x=0:1:2')"},
      {{"-n", "3", "-s", "x=0:1:4"}, "-n/--times cannot be used with --sweep: each point is evaluated once"},
      {{"-2", "(", "-s", "x=0:1:4"}, "ERROR: Bad variable 2"},
      {{"-s", "x=0:1:4", "--plot", In("plot.jpg")}, "--plot '" + In("plot.jpg") + "': the name must end in .png or .svg"},
      {{"-s", "x=0:1:4", "--plot", In("no/such.png")}, "cannot write " + In("no/such.png") + ": No such file or directory"},
      {{"-s", "x=0:1:4", "--plot", png, "--yrange", "2:1"}, "--yrange '2:1': must be LO:HI, two numbers with LO below HI"},
      {{"-s", "x=0:1:4", "--plot", png, "--yrange", "0:1e999"},
       "--yrange '0:1e999': must be LO:HI, two numbers with LO below HI"},
      {{"-s", "x=0:1:4", "--plot", png, "--log", "z"}, "--log 'z': must be x, y and c, each at most once (x, y, xy, c, xc, yc, xyc)"},
      {{"-s", "x=0:1:4", "-s", "y=0:1:2", "--plot", png, "--log", "xcx"},
       "--log 'xcx': must be x, y and c, each at most once (x, y, xy, c, xc, yc, xyc)"},
      {{"-s", "x=0:1:4", "--plot", png, "--log", "c"}, "--log c needs two sweeps: it is a heat map's colour"},
      {{"-s", "x=0:1:4", "--plot", png, "--plot-scale", "9"}, "--plot-scale '9': must be a number from 0.25 to 8"},
      {{"-s", "x=0:1:4", "--title", "t"}, "--title needs --plot"},
      {{"-s", "x=0:1:4", "--log", "y"}, "--log needs --plot"},
      {{"--yrange", "0:1"}, "--yrange needs --sweep and --plot"},
      {{"--xlabel", "t"}, "--xlabel needs --sweep and --plot"},
      {{"-s", "x=0:1:4", "-s", "y=0:1:2", "x"}, "several EXPRESSIONs cannot go with two sweeps: a heat map shows one"},
      {{"-s", "x=0:1:4", "-", "x"}, "an EXPRESSION of \"-\" cannot go with other EXPRESSIONs"},
      {{"-s", "x=0:1:4", "--plot", png, "--plot-size", "15x100"},
       "--plot-size '15x100': must be WxH, each from 16 to 8192"},
      {{"-s", "x=0:1:4", "--plot", png, "--plot-size", "800"}, "--plot-size '800': must be WxH, each from 16 to 8192"},
      {{"-s", "x=0:1:4", "--plot-size", "800x600"}, "--plot-size needs --plot"},
      {{"--plot", png}, "--plot needs --sweep"},
      {{"--format", "csv"}, "--format csv needs --sweep"},
      {{"-j", "0", "-s", "x=0:1:4"}, "-j: N must be from 1 to 1024, not '0'"},
      {{"--jobs", "many", "-s", "x=0:1:4"}, "--jobs: N must be from 1 to 1024, not 'many'"},
  };
  for (const RefusedCase& c : cases) {
    std::vector<std::string> args = {"-l", "xy"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A valid expression comes last in each case, so the refusal is due to the options. Where the
    // case already ends in an expression, this one makes them several.
    args.push_back("x+y");
    const TRun run = RunCli(args);
    EXPECT_EQ(run.err, "veltrix-cli: " + c.message + "\n") << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.status, 2) << c.message;
  }
  EXPECT_TRUE(fs::is_empty(Folder));
  // A session cannot sweep.
  const TRun session = RunCli({"-s", "x=0:1:4"}, "x\n");
  // With no expression the program would read lines from its input, so --sweep is refused before
  // the x there is evaluated.
  EXPECT_EQ(session.err, "veltrix-cli: --sweep needs an EXPRESSION; a session cannot sweep\n");
  EXPECT_EQ(session.status, 2);
}

TEST_F(SweepCli, SeveralExpressionsGetColumnsOfTheirOwn) {
  // The first expression keeps the column names of a single one, and later ones add their number.
  // The error of the second at x=1 stays in its own columns: status is 0 and status2 is 1.
  const TRun text = RunCli({"-s", "x=0:2:2", "x", "1/(x-1)"});
  EXPECT_EQ(text.out,
            "x\tanswer\tvalue\tstatus\tmessages\tanswer2\tvalue2\tstatus2\tmessages2\n"
            "0\t0.000\t0\t0\t\t-1.000\t-1\t0\t\n"
            "1\t1.000\t1\t0\t\t0.000\t0\t1\tEvaluation errors | Error :  Division by zero\n"
            "2\t2.000\t2\t0\t\t1.000\t1\t0\t\n");
  EXPECT_EQ(text.status, 1);  // the largest over every expression
  const TRun csv = RunCli({"-c", "--format", "csv", "-d", "1", "-s", "x=0:1:1", "x", "x*i", "sqrt(-x)"});
  // Cut at the carriage return, to compare the header alone.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\r')),
            "x,answer,re,im,status,messages,answer2,re2,im2,status2,messages2,answer3,re3,im3,status3,messages3");
  // FROM may equal TO: both points are x=1, and the first row is enough to compare.
  const TRun json = RunCli({"--format", "json", "-s", "x=1:1:1", "x", "round(x*2147483648)"});
  EXPECT_EQ(json.out.substr(0, json.out.find('\n')),
            "{\"x\": 1, \"answer\": \"1.000\", \"value\": 1, \"status\": 0, \"messages\": [], "
            "\"answer2\": null, \"value2\": null, \"status2\": 4, "
            "\"messages2\": [\"Invalid floating point operation\"]}");
  EXPECT_EQ(json.status, 4);
  // One that does not parse: its report, and nothing written.
  const TRun parse = RunCli({"-s", "x=0:1:3", "--plot", In("p.png"), "x", "2*", "(x"});
  EXPECT_EQ(parse.out, "");
  // Both "2*" and "(x" fail to parse, but only the first is reported.
  EXPECT_EQ(parse.err, "Parsing errors\nFactor expected\n");
  EXPECT_EQ(parse.status, 3);
  const TRun second = RunCli({"--format", "json", "-s", "x=0:1:3", "x", "x+"});
  // With several expressions, the report must name the one that failed, not the first.
  EXPECT_NE(second.out.find("\"expression\": \"x+\""), std::string::npos) << second.out;
  EXPECT_TRUE(fs::is_empty(Folder));
}

TEST_F(SweepCli, SaysHowManyPointsArePlottedWithoutAValue) {
  for (const char* format : {"text", "json"}) {
    // Eleven points 0.2 apart: the five from -1 to -0.2 have no real root, while x=0 has the value
    // 0 and is drawn. The note goes to standard error in JSON too.
    const TRun run = RunCli({"--format", format, "-s", "x=-1:1:10", "--plot", In("p.svg"), "sqrt(x)"});
    EXPECT_EQ(run.err, "veltrix-cli: 5 of 11 points have no value and are not drawn\n") << format;
    EXPECT_EQ(run.status, 1);
  }
  // The same five points and x=0 make six that a logarithmic axis cannot show. They all have
  // values, so the status stays 0.
  const TRun log = RunCli({"-s", "x=-1:1:10", "--plot", In("p.svg"), "--log", "y", "x"});
  EXPECT_EQ(log.err, "veltrix-cli: 6 of 11 points are not positive and are not drawn on the log axis\n");
  EXPECT_EQ(log.status, 0);
  const TRun none = RunCli({"-s", "x=0:1:0", "--plot", In("p.svg"), "1/0"});
  EXPECT_EQ(none.status, 2);  // N must be 1 or more
  const TRun all = RunCli({"-s", "x=0:1:1", "--plot", In("all.png"), "ln(-1-x)"});
  EXPECT_EQ(all.err, "veltrix-cli: 2 of 2 points have no value and are not drawn\n");
  EXPECT_FALSE(ReadFile(In("all.png")).empty());  // the frame and axes, still written
}

// A full file system: the picture is not cut short and renamed into place,
// the earlier file of that name stays, and no temporary file is left.
TEST_F(SweepCli, APlotOnAFullDiskFailsAndLeavesTheEarlierFile) {
  const std::string folder = Folder.string() + "/";
  for (const char* name : {"full.svg", "full.png"}) {
    {
      // The inner block closes the stream, so the text is on disk before the program runs.
      std::ofstream earlier(In(name));
      earlier << "earlier";
    }
    // One run has no room at all, the other runs out partway through the picture.
    for (const char* room : {"0", "5000"}) {
      TCliStreams full;
      // The preloaded library makes writes fail in the child process only. Under AddressSanitizer
      // a library loaded ahead of its runtime stops the program at start, and the last option
      // turns that check off.
      full.Environment = {{"LD_PRELOAD", VELTRIX_FULL_DISK_PATH},
                          {"VELTRIX_FULL_DIR", folder},
                          {"VELTRIX_FULL_AFTER", room},
                          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
      const TRun run = RunCliOn(full, {"-s", "x=0:10:1000", "--plot", In(name), "sin(x)"});
      EXPECT_EQ(run.err, "veltrix-cli: cannot write " + In(name) + ": No space left on device\n") << name << room;
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(ReadFile(In(name)), "earlier");
      // The single entry is the earlier file, so the partly written picture is gone.
      EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
    }
    // The count of one entry above must hold for the next name too.
    fs::remove(In(name));
  }
}

// A FIFO, or a picture name linked to one or to a device, is written into
// and stays what it was.
TEST_F(SweepCli, APlotIntoASpecialFileLeavesItInPlace) {
  const std::string fifo = In("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader, so one must be running before the program
  // starts.
  const pid_t reader = fork();
  if (reader == 0) {
    const std::string bytes = ReadFile(fifo);
    // _exit leaves the child without running the exit handlers or flushing the stream buffers it
    // copied from the test program.
    _exit(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 ? 0 : 1);
  }
  const TRun run = RunCli({"-s", "x=0:1:10", "--plot", fifo, "x"});
  int status = 0;
  // Collects the reader, which ends once the writing side is closed.
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // the reader got a PNG
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_fifo(fifo));
  const std::string link = In("null.svg");
  fs::create_symlink("/dev/null", link);
  EXPECT_EQ(RunCli({"-s", "x=0:1:10", "--plot", link, "x"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The FIFO and the link, with no temporary file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

// Reads standard output until it holds `until`, then sends Ctrl-C; the exit
// status (-1 for a death by signal), with what the two streams got in cli.
int InterruptOnceSeen(TPiped& cli, const std::string& until) {
  if (!cli.Started()) return -1;
  // The result is not checked: if the text never comes, the signal is still sent and the caller's
  // checks on status and output tell.
  cli.WaitForOut(until);
  cli.Interrupt();
  return cli.Finish();
}

// Ctrl-C once the first lines are out: those lines stay, the sweep stops
// with its message and status 130, and the plot is not written.
TEST_F(SweepCli, CtrlCKeepsTheLinesWrittenAndEndsWith130) {
  // A billion integrals cannot finish before the signal. Only x is swept; t is the variable of
  // integration and gets no column.
  TPiped cli({"-l", "xt", "-j", "2", "-s", "x=0:1:1000000000", "--plot", In("never.png"),
              "--format", "csv", "simpson(sin(t*x),0,1,20,t)"});
  // The thousandth row, the 1000th point being x=0.000000999.
  EXPECT_EQ(InterruptOnceSeen(cli, "\r\n9.99e-07,"), 130);
  EXPECT_EQ(cli.Err, "Evaluation cancelled\n");
  const std::string& text = cli.Out;
  // Stops here on empty output, where size() - 2 below would wrap round and substr would throw.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");  // whole lines only
  EXPECT_EQ(text.compare(0, 30, "x,answer,value,status,messages"), 0);
  EXPECT_TRUE(fs::is_empty(Folder));
}

// The table is out before the picture is drawn; Ctrl-C while a large one is
// drawn stops it: status 130 and no file.
TEST_F(SweepCli, CtrlCWhileThePictureIsDrawnLeavesNoFile) {
  // 8192 by 8192 is the largest size accepted, about 67 million pixels, which gives the signal
  // time to arrive during the drawing.
  TPiped cli({"--format", "csv", "-s", "x=0:1:2", "--plot", In("large.png"), "--plot-size",
              "8192x8192", "x"});
  // This is the last of the three rows, so the whole table is out when the signal is sent.
  EXPECT_EQ(InterruptOnceSeen(cli, "1,1.000,1,0,\r\n"), 130);
  EXPECT_EQ(cli.Err, "Evaluation cancelled\n");
  EXPECT_TRUE(fs::is_empty(Folder));
}

}  // namespace
}  // namespace veltrix::test

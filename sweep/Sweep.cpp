#include "Sweep.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "EvalError.h"
#include "EvaluateCommand.h"
#include "ModePieces.h"
#include "ParseErrors.h"
#include "ProgressMonitor.h"

namespace veltrix {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A bound as a value field reads it, or why it is refused.
template <typename Pieces>
std::optional<double> ReadBound(std::string_view text, std::string& error) {
  const TConstantRead<Pieces> read = ReadConstant<Pieces>(text);
  if (read.ParseFailed) {
    error = "does not parse (" + ParseErrors.Lines[1] + ")";
    return std::nullopt;
  }
  if (read.Fault != TFpFault::fpNone) {
    error = std::string(FpFaultMessage(read.Fault));
    if (read.Evaluated) error = "ends in a fault (" + error + ")";
    return std::nullopt;
  }
  if (read.EvalRaised) {
    error = std::string("raises an evaluation error (") + EvalError.Message + ")";
    EvalError.Flag = false;
    return std::nullopt;
  }
  const TComplex value = Pieces::ToComplex(read.Value);
  if (value.im != 0) {
    error = "is not real";
    return std::nullopt;
  }
  return value.re;
}

// How many points go between two readings of the fault flags, all of a
// point's expressions counted; a point with an integral, long and uneven, is
// a run of its own.
template <typename Pieces>
std::int64_t PointsPerRun(const std::vector<typename Pieces::TProgram>& programs) {
  std::size_t instructions = 0;
  for (const auto& program : programs) {
    if (program.HoldsIntegral()) return 1;
    instructions += program.InstructionCount();
  }
  return static_cast<std::int64_t>(EvaluationsPerFlagReading(instructions));
}

// One thread's frames on the programs that every thread shares, one per
// expression, and the values they evaluate at.
template <typename Pieces>
struct TPointRunner {
  const TSweepPlan& Plan;
  const std::vector<typename Pieces::TProgram>& Programs;
  std::vector<typename Pieces::TFrame> Frames;
  TValues<Pieces> Values;
  std::int64_t InnerCount;  // points of the faster sweep, 1 without one
  // Counted once: a point is short enough for a vector's size to show.
  std::size_t AxisCount, ProgramCount;
  const std::int64_t Run;     // points whose flags are read once (EvaluateRun)
  bool FlagsClear_ = false;   // known clear since the last evaluation
  bool CheckPoints_ = false;  // the last run raised a flag: this one point by point

  TPointRunner(const TSweepPlan& plan, const std::vector<typename Pieces::TProgram>& programs)
      : Plan(plan), Programs(programs), AxisCount(plan.Axes.size()), ProgramCount(programs.size()),
        Run(PointsPerRun<Pieces>(programs)) {
    Frames.reserve(programs.size());
    for (const auto& program : programs) Frames.emplace_back(program);
    for (std::size_t i = 0; i < Values.size(); ++i) {
      Values[i] = Pieces::FromComplex(plan.Values[i]);
    }
    InnerCount = plan.Axes.size() > 1 ? plan.Axes[1].Steps + 1 : 1;
  }

  // The swept letters' values at the point, into out and into Values.
  void Place(std::int64_t index, TPointResult& out) {
    // The division only for a grid: a single sweep's step is its index.
    const std::int64_t k[2] = {InnerCount == 1 ? index : index / InnerCount,
                               InnerCount == 1 ? 0 : index % InnerCount};
    for (std::size_t a = 0; a < AxisCount; ++a) {
      const TSweepAxis& axis = Plan.Axes[a];
      const double x = SweepValue(axis.From, axis.To, axis.Steps, k[a]);
      out.Coordinates[a] = x;
      Values[axis.Variable] = Pieces::FromComplex(MakeComplex(x, 0));
    }
    if (out.Others.size() != ProgramCount - 1) out.Others.resize(ProgramCount - 1);
  }

  // One point: each expression as the command's one repetition. False when
  // the token stopped it.
  bool Evaluate(std::int64_t index, TPointResult& out, const TProgressMonitor& monitor) {
    Place(index, out);
    for (std::size_t e = 0; e < ProgramCount; ++e)
      if (!EvaluateOne(Programs[e], Frames[e], out.Of(e), monitor)) return false;
    return true;
  }

  // The count points from index on (at most Run) into points, the flags read
  // once after them all. A run that raised one is evaluated again point by
  // point, as Evaluate does, so that each point's fault is its own; so is
  // the run after it, since faults come in clusters. False when the token
  // stopped it: none of the run's points is finished then.
  bool EvaluateRun(std::int64_t index, std::int64_t count, TPointResult* points,
                   const TProgressMonitor& monitor) {
    if (Run == 1) return Evaluate(index, points[0], monitor);
    if (!CheckPoints_) {
      if (!FlagsClear_) ClearFpFaults();
      for (std::int64_t i = 0; i < count; ++i) {
        TPointResult& out = points[i];
        Place(index + i, out);
        for (std::size_t e = 0; e < ProgramCount; ++e) {
          EvalError.Flag = false;
          const auto value = EvaluateTree<Pieces>(Programs[e], Values, Frames[e]);
          if (monitor.Cancelled()) return false;
          SetAnswer(value, out.Of(e));
        }
      }
      FlagsClear_ = !AnyFpFaultFlag();
      if (FlagsClear_) return true;
    }
    CheckPoints_ = false;
    for (std::int64_t i = 0; i < count; ++i) {
      if (!Evaluate(index + i, points[i], monitor)) return false;
      CheckPoints_ = CheckPoints_ || !FlagsClear_;  // a fault: the next run too
    }
    return true;
  }

  // A value whose evaluation raised no flag, with the EvalError it left.
  static void SetAnswer(const typename Pieces::TValue& value, TExpressionResult& out) {
    out.Fault = TFpFault::fpNone;
    out.Value = Pieces::ToComplex(value);
    out.SetOutcome(EvalError.Flag ? TCommandOutcome::ocAnswerEvalError : TCommandOutcome::ocAnswer);
    out.EvalMessage = EvalError.Flag ? EvalError.Message : nullptr;
  }

  // EvalError and the flags cleared, one evaluation, the fault named.
  bool EvaluateOne(const typename Pieces::TProgram& program, typename Pieces::TFrame& frame,
                   TExpressionResult& out, const TProgressMonitor& monitor) {
    EvalError.Flag = false;
    // Clearing the flags costs more than a short evaluation; they need it
    // only before the first point and after one that raised one of the three
    // (the sink's work between two points leaves them as they are).
    if (!FlagsClear_) ClearFpFaults();
    FlagsClear_ = false;
    const auto value = EvaluateTree<Pieces>(program, Values, frame);
    if (monitor.Cancelled()) return false;
    out.Fault = AnyFpFaultFlag() ? EvaluationFault<Pieces>(program, Values, frame) : TFpFault::fpNone;
    FlagsClear_ = out.Fault == TFpFault::fpNone;
    if (monitor.Cancelled()) return false;
    if (out.Fault != TFpFault::fpNone) {
      out.EvalMessage = nullptr;
      out.SetOutcome(TCommandOutcome::ocFault);
      out.Value = {};
      return true;
    }
    SetAnswer(value, out);
    return true;
  }
};

using TClock = std::chrono::steady_clock;
constexpr TClock::duration FlushInterval = std::chrono::milliseconds(50);

// Points a worker takes at a time (at most; fewer for a short sweep, so that
// every worker gets many chunks and all end together), and chunks in flight
// per worker: enough to keep every worker busy while the writer catches up,
// few enough to bound the memory.
constexpr std::int64_t MaxChunkPoints = 256;
constexpr std::int64_t ChunksPerJob = 64;
constexpr std::int64_t ChunksPerWorker = 16;

// Address space held back while workers start, so that under a limit on it
// the stacks of the threads that do start leave room for the slots and the
// frames they then need; given back at the end of the scope.
class TAddressReserve {
 public:
  explicit TAddressReserve(std::size_t bytes)
      : Bytes_(bytes),
        At_(::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ~TAddressReserve() {
    if (At_ != MAP_FAILED) ::munmap(At_, Bytes_);
  }
  TAddressReserve(const TAddressReserve&) = delete;
  TAddressReserve& operator=(const TAddressReserve&) = delete;

 private:
  std::size_t Bytes_;
  void* At_;
};

// Under a limit on the address space, each thread's heap of its own (glibc
// reserves 64 MB for one at a time) would take the room the threads need, and
// once none can be made every allocation takes a mapping of its own; the
// workers share the main heap then.
void ShareHeapUnderAddressLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    ::mallopt(M_ARENA_MAX, 1);
}

struct TChunk {
  std::vector<TPointResult> Points;
  std::int64_t Count = 0;  // points computed; fewer than asked when stopped
  bool Ready = false;
};

template <typename Pieces>
class TSweepRun {
 public:
  TSweepRun(const TSweepPlan& plan, TSweepSink& sink, const TCancelToken* cancel,
            TProgressMonitor::TReport report)
      : Plan_(plan), Sink_(sink), Cancel_(cancel), Monitor_(cancel, std::move(report)) {}

  TSweepOutcome Run() {
    const TMonitorScope scope(&Monitor_);
    if (Plan_.Expressions.empty()) return Outcome_;
    // Each text parsed and compiled in turn, its tree gone before the next:
    // the workers share the programs and keep only their frames.
    TPrograms programs;
    for (std::size_t e = 0; e < Plan_.Expressions.size(); ++e) {
      TCheckedParse parse = ParseChecked(Pieces::Mode, Plan_.Expressions[e], Plan_.Letters);
      if (ReportParse(parse, e)) return Outcome_;
      programs.push_back(Pieces::Compile(parse.Tree.Root));
    }
    Total_ = SweepPointCount(Plan_);
    Sink_.Start();
    Monitor_.Start(Total_);
    const std::int64_t jobs = std::clamp<std::int64_t>(Plan_.Jobs, 1, Total_);
    ChunkPoints_ = std::clamp<std::int64_t>(Total_ / (jobs * ChunksPerJob), 1, MaxChunkPoints);
    const std::int64_t chunks = (Total_ + ChunkPoints_ - 1) / ChunkPoints_;
    if (jobs == 1)
      RunHere(programs);
    else
      RunOnWorkers(programs, static_cast<int>(jobs), chunks);
    Sink_.Flush();
    Outcome_.Cancelled = Outcome_.Points < Total_;
    return Outcome_;
  }

 private:
  using TPrograms = std::vector<typename Pieces::TProgram>;

  // Whether the text failed to parse, its report then in the outcome.
  bool ReportParse(const TCheckedParse& parse, std::size_t index) {
    Outcome_.ParseFailed = index;
    if (parse.Fault != TFpFault::fpNone) {
      Outcome_.ParseFault = parse.Fault;
      Outcome_.WorstStatus = ExitStatus(TCommandOutcome::ocFault);
      return true;
    }
    if (!ParseErrors.HasErrors) return false;
    Outcome_.ParseMessages.push_back(Pieces::ParseTitle);
    for (int row = 1; row <= GridMessageRows; ++row)
      if (!ParseErrors.Lines[row].empty()) {
        Outcome_.ParseMessages.push_back(ParseErrors.Lines[row]);
        Outcome_.ParsePositions.push_back(ParseErrors.Positions[row]);
      }
    Outcome_.WorstStatus = ExitStatus(TCommandOutcome::ocParseFailure);
    return true;
  }

  void Give(const TPointResult& point) {
    Sink_.Point(point);
    for (std::size_t e = 0; e < point.Count(); ++e)
      Outcome_.WorstStatus = std::max(Outcome_.WorstStatus, point.Of(e).Status);
    Monitor_.Completed(++Outcome_.Points);
  }

  void RunHere(const TPrograms& programs) {
    TPointRunner<Pieces> runner(Plan_, programs);
    std::vector<TPointResult> points(static_cast<std::size_t>(runner.Run));
    TClock::time_point nextFlush = TClock::now() + FlushInterval;
    std::int64_t toClock = 1;  // points until the clock is read again
    for (std::int64_t index = 0; index < Total_; index += runner.Run) {
      const std::int64_t count = std::min(runner.Run, Total_ - index);
      if (Monitor_.Cancelled() || !runner.EvaluateRun(index, count, points.data(), Monitor_)) return;
      for (std::int64_t i = 0; i < count; ++i) {
        // A cancel from the sink stops the writing at once, as it would the
        // evaluation of the next point.
        if (i > 0 && Monitor_.Cancelled()) return;
        TPointResult& point = points[static_cast<std::size_t>(i)];
        Sink_.Format(point, point.Row);
        Give(point);
      }
      toClock -= count;
      if (toClock <= 0) {
        toClock = MaxChunkPoints;
        if (TClock::now() >= nextFlush) {
          Sink_.Flush();
          nextFlush = TClock::now() + FlushInterval;
        }
      }
    }
  }

  // Workers take chunks in order, each only once its slot is free; the
  // writer (this thread) gives them to the sink in order. Where the system
  // lets fewer threads start than asked (a limit on processes or on the
  // address space), those that started do the work, and with none this
  // thread does it alone. A worker that runs out of memory stops the sweep,
  // and std::bad_alloc comes out here, on the caller's thread.
  void RunOnWorkers(const TPrograms& programs, int jobs, std::int64_t chunks) {
    Chunks_ = chunks;
    std::vector<std::thread> workers;
    bool slotsReady = false;
    {
      // The slots wait for the count of workers; the workers wait for the lock.
      const std::lock_guard lock(Mutex_);
      ShareHeapUnderAddressLimit();
      {
        const TAddressReserve reserve(std::min<std::size_t>(jobs, 64) * (std::size_t{1} << 20));
        try {
          for (int j = 0; j < jobs; ++j) workers.emplace_back([this, &programs] { Work(programs); });
        } catch (const std::system_error&) {
        }
      }
      try {
        Slots_.resize(std::max<std::size_t>(workers.size(), 1) * ChunksPerWorker);
        for (TChunk& slot : Slots_) slot.Points.resize(static_cast<std::size_t>(ChunkPoints_));
        slotsReady = true;
      } catch (const std::bad_alloc&) {
        OutOfMemory_ = true;
        Stop_ = true;
      }
    }
    if (workers.empty()) {
      if (slotsReady) RunHere(programs);
      else throw std::bad_alloc();
      return;
    }
    WorkerWake_.notify_all();
    try {
      if (slotsReady) Write();
    } catch (const std::bad_alloc&) {
      const std::lock_guard lock(Mutex_);
      OutOfMemory_ = true;
    }
    bool outOfMemory = false;
    {
      const std::lock_guard lock(Mutex_);
      Stop_ = true;
      outOfMemory = OutOfMemory_;
    }
    WorkerWake_.notify_all();
    for (std::thread& worker : workers) worker.join();
    if (outOfMemory) throw std::bad_alloc();
  }

  TChunk& SlotOf(std::int64_t chunk) {
    return Slots_[static_cast<std::size_t>(chunk % static_cast<std::int64_t>(Slots_.size()))];
  }

  void Work(const TPrograms& programs) {
    try {
      WorkOn(programs);
    } catch (const std::bad_alloc&) {
      const std::lock_guard lock(Mutex_);
      OutOfMemory_ = true;
      Stop_ = true;
      WriterWake_.notify_one();
    }
  }

  void WorkOn(const TPrograms& programs) {
    TProgressMonitor monitor(Cancel_, nullptr);
    const TMonitorScope scope(&monitor);
    TPointRunner<Pieces> runner(Plan_, programs);
    std::unique_lock lock(Mutex_);
    for (;;) {
      WorkerWake_.wait(lock, [this] {
        return Stop_ || Next_ >= Chunks_ ||
               Next_ < Written_ + static_cast<std::int64_t>(Slots_.size());
      });
      if (Stop_ || Next_ >= Chunks_) return;
      const std::int64_t chunk = Next_++;
      lock.unlock();
      TChunk& slot = SlotOf(chunk);
      const std::int64_t first = chunk * ChunkPoints_;
      const std::int64_t count = std::min(ChunkPoints_, Total_ - first);
      std::int64_t done = 0;
      while (done < count && !monitor.Cancelled()) {
        const std::int64_t run = std::min(runner.Run, count - done);
        TPointResult* points = slot.Points.data() + done;
        if (!runner.EvaluateRun(first + done, run, points, monitor)) break;
        for (std::int64_t i = 0; i < run; ++i) Sink_.Format(points[i], points[i].Row);
        done += run;
      }
      lock.lock();
      slot.Count = done;
      slot.Ready = true;
      if (done < count) Stop_ = true;
      WriterWake_.notify_one();
    }
  }

  void Write() {
    TClock::time_point nextFlush = TClock::now() + FlushInterval;
    for (std::int64_t chunk = 0; chunk < Chunks_; ++chunk) {
      TChunk& slot = SlotOf(chunk);
      {
        std::unique_lock lock(Mutex_);
        const auto ready = [&] { return slot.Ready || (Stop_ && chunk >= Next_) || OutOfMemory_; };
        while (!ready()) {
          // While the workers compute, what was written goes out and the
          // progress is reported, every so often.
          if (TClock::now() >= nextFlush) {
            lock.unlock();
            Sink_.Flush();
            Monitor_.Poll();
            nextFlush = TClock::now() + FlushInterval;
            lock.lock();
            continue;
          }
          WriterWake_.wait_until(lock, nextFlush, ready);
        }
        if (!slot.Ready) return;  // stopped before any worker took it
      }
      const std::int64_t asked = std::min(ChunkPoints_, Total_ - chunk * ChunkPoints_);
      for (std::int64_t i = 0; i < slot.Count; ++i) Give(slot.Points[static_cast<std::size_t>(i)]);
      if (slot.Count < asked) return;
      {
        const std::lock_guard lock(Mutex_);
        slot.Ready = false;
        ++Written_;
      }
      WorkerWake_.notify_one();  // one slot is free: one more chunk may start
    }
  }


  const TSweepPlan& Plan_;
  TSweepSink& Sink_;
  const TCancelToken* Cancel_;
  TProgressMonitor Monitor_;
  TSweepOutcome Outcome_;
  std::int64_t Total_ = 0;
  std::int64_t ChunkPoints_ = MaxChunkPoints;

  std::mutex Mutex_;
  std::condition_variable WorkerWake_;
  std::condition_variable WriterWake_;
  std::vector<TChunk> Slots_;
  std::int64_t Chunks_ = 0;
  std::int64_t Next_ = 0;     // the next chunk a worker takes
  std::int64_t Written_ = 0;  // chunks given to the sink
  bool Stop_ = false;
  bool OutOfMemory_ = false;
};

}  // namespace

TSweepRangeRead ReadSweepRange(std::string_view text) {
  const std::string shape = "expected LETTER=FROM:TO:N, not " + Quoted(text);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {std::nullopt, shape};
  const std::string_view rest = text.substr(equals + 1);
  const std::size_t colon1 = rest.find(':');
  const std::size_t colon2 =
      colon1 == std::string_view::npos ? colon1 : rest.find(':', colon1 + 1);
  if (colon2 == std::string_view::npos || rest.find(':', colon2 + 1) != std::string_view::npos)
    return {std::nullopt, shape};
  TSweepRange range;
  range.Letter = std::string(text.substr(0, equals));
  range.From = std::string(rest.substr(0, colon1));
  range.To = std::string(rest.substr(colon1 + 1, colon2 - colon1 - 1));
  const std::string_view steps = rest.substr(colon2 + 1);
  const bool digits = !steps.empty() && std::all_of(steps.begin(), steps.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  if (!digits) return {std::nullopt, "N " + Quoted(steps) + " is not written in decimal digits"};
  const std::string_view trimmed = steps.substr(std::min(steps.find_first_not_of('0'), steps.size()));
  std::int64_t n = 0;
  if (trimmed.size() > 10 ||
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), n).ec != std::errc{})
    n = trimmed.empty() ? 0 : MaxSweepSteps + 1;
  if (n < 1 || n > MaxSweepSteps)
    return {std::nullopt, "N " + Quoted(steps) + " is not from 1 to 1000000000"};
  range.Steps = n;
  return {range, ""};
}

TSweepAxisRead ResolveSweepAxis(TNumberMode mode, const TSweepRange& range, std::string_view letters) {
  std::string lowered(letters.substr(0, 3));
  for (char& c : lowered) c = LowerAscii(c);
  if (range.Letter.size() != 1 || lowered.find(LowerAscii(range.Letter[0])) == std::string::npos)
    return {std::nullopt, "letter " + Quoted(range.Letter) + " is not among the letters " + Quoted(lowered)};
  TSweepAxis axis;
  axis.Letter = range.Letter;
  axis.Variable = static_cast<int>(lowered.find(LowerAscii(range.Letter[0])));
  axis.Steps = range.Steps;
  std::string error;
  const auto read = [&](const std::string& text) {
    return mode == TNumberMode::nmReal ? ReadBound<TRealPieces>(text, error)
                                       : ReadBound<TComplexPieces>(text, error);
  };
  const std::optional<double> from = read(range.From);
  if (!from) return {std::nullopt, "FROM " + Quoted(range.From) + " " + error};
  const std::optional<double> to = read(range.To);
  if (!to) return {std::nullopt, "TO " + Quoted(range.To) + " " + error};
  axis.From = *from;
  axis.To = *to;
  return {axis, ""};
}

std::int64_t SweepPointCount(const TSweepPlan& plan) {
  std::int64_t count = 1;
  for (const TSweepAxis& axis : plan.Axes) count *= axis.Steps + 1;
  return count;
}

std::string PointAnswer(const TExpressionResult& point, TNumberMode mode, int decimals) {
  if (!point.HasAnswer()) return "";
  decimals = std::clamp(decimals, MinDecimals, MaxDecimals);
  return mode == TNumberMode::nmReal ? TRealPieces::Answer(point.Value.re, decimals)
                                     : TComplexPieces::Answer(point.Value, decimals);
}

std::vector<std::string> PointMessages(const TExpressionResult& point, TNumberMode mode) {
  if (point.Fault != TFpFault::fpNone) return {FpFaultMessage(point.Fault)};
  if (point.EvalMessage == nullptr) return {};
  return {mode == TNumberMode::nmReal ? TRealPieces::EvalTitle : TComplexPieces::EvalTitle,
          EvalErrorRowPrefix + std::string(point.EvalMessage)};
}

TSweepOutcome RunSweep(const TSweepPlan& plan, TSweepSink& sink, const TCancelToken* cancel,
                       std::function<void(std::int64_t, std::int64_t)> report) {
  if (plan.Mode == TNumberMode::nmReal)
    return TSweepRun<TRealPieces>(plan, sink, cancel, std::move(report)).Run();
  return TSweepRun<TComplexPieces>(plan, sink, cancel, std::move(report)).Run();
}

}  // namespace veltrix

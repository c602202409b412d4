// The compiled half of the veltrix module: expressions parsed by libveltrix
// and evaluated at scalars, or over NumPy arrays broadcast together, on
// worker threads with the GIL released. The Python half (veltrix/__init__.py)
// defines the result and exception types and hands them over through _bind;
// this file keeps no other state than those types and the message texts.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <veltrix/veltrix.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

constexpr int VariableCount = 3;
constexpr int ErrorCodes = 19;  // evaluation errors 0 to 18
constexpr int Faults = 4;       // none, division by zero, invalid operation, overflow
constexpr int MaxJobs = 1024;

// The Python objects the module hands out, made once at import: the types
// from veltrix/__init__.py, the message texts and NumPy's pieces.
struct TModuleObjects {
  py::object Result, Results, ParseError, FaultError, EvaluationWarning;
  std::array<py::object, ErrorCodes> ErrorTexts;
  std::array<py::object, Faults> FaultTexts;  // FaultTexts[0] is None
  py::object NumPy, Generic, ComplexFloating, BroadcastShapes, BroadcastTo;
  unsigned long MainThread = 0;
};

TModuleObjects& Objects() {
  // Leaked on purpose: Python objects must not be released after the
  // interpreter has gone.
  static auto* objects = new TModuleObjects;
  return *objects;
}

py::object TextOrNone(const char* text) {
  return text ? py::object(py::str(text)) : py::object(py::none());
}

// ---------------------------------------------------------------------------
// Ctrl-C. Python's own SIGINT handler only records the signal; the main
// thread raises KeyboardInterrupt when it next runs Python code. While an
// evaluation runs on the main thread, a handler chained in front of Python's
// also sets the library's stop flag, so that the evaluation returns within
// half a second, even in the middle of one long integral.

volatile int MainStop = 0;  // the main thread's evaluation's; set by the handler
struct sigaction PythonHandler;

extern "C" void ChainedInterrupt(int signal, siginfo_t* info, void* context) {
  MainStop = 1;
  if (PythonHandler.sa_flags & SA_SIGINFO)
    PythonHandler.sa_sigaction(signal, info, context);
  else
    PythonHandler.sa_handler(signal);
}

// The stop flag of one evaluation. On the main thread (where Python raises
// KeyboardInterrupt, and where one evaluation runs at a time) the handler
// is chained for the lifetime of the object, where SIGINT has a handler to
// chain to (it may be ignored, or left to its default, which ends the
// process anyway). Other threads' flags are never set.
class TInterruptWatch {
 public:
  TInterruptWatch() {
    if (PyThread_get_thread_ident() != Objects().MainThread) return;
    flag_ = &MainStop;
    MainStop = 0;
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0) return;
    const bool hasHandler = (current.sa_flags & SA_SIGINFO)
                                ? current.sa_sigaction != nullptr
                                : current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL;
    if (!hasHandler || IsChained(current)) return;
    PythonHandler = current;
    struct sigaction chained = current;
    chained.sa_flags |= SA_SIGINFO;
    chained.sa_sigaction = ChainedInterrupt;
    installed_ = sigaction(SIGINT, &chained, nullptr) == 0;
  }
  ~TInterruptWatch() {
    if (installed_) sigaction(SIGINT, &PythonHandler, nullptr);
  }
  TInterruptWatch(const TInterruptWatch&) = delete;
  TInterruptWatch& operator=(const TInterruptWatch&) = delete;

  const volatile int* Flag() const { return flag_; }
  bool Stopped() const { return *flag_ != 0; }
  // After a stop: the caller runs Python's handlers and, unless one raised,
  // evaluates again what was not finished.
  void Rearm() { *flag_ = 0; }

 private:
  static bool IsChained(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == ChainedInterrupt;
  }
  volatile int own_ = 0;
  volatile int* flag_ = &own_;
  bool installed_ = false;
};

// Runs Python's pending signal handlers; throws what they raised.
void CheckSignals() {
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// ---------------------------------------------------------------------------
// Values.

bool IsScalar(PyObject* value) {
  if (PyFloat_Check(value) || PyLong_Check(value) || PyComplex_Check(value)) return true;
  return PyObject_IsInstance(value, Objects().Generic.ptr()) == 1;
}

veltrix::Value ScalarValue(PyObject* value, bool complex) {
  if (complex) {
    const Py_complex c = PyComplex_AsCComplex(value);
    if (c.real == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return {c.real, c.imag};
  }
  // float() of a NumPy complex drops its imaginary part with a mere warning.
  if (PyComplex_Check(value) || PyObject_IsInstance(value, Objects().ComplexFloating.ptr()) == 1)
    throw py::type_error("a complex value needs a complex expression (complex=True)");
  const double re = PyFloat_AsDouble(value);
  if (re == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return {re, 0.0};
}

// A Result named tuple, made as tuple's own constructor makes a subclass's
// instance (the named tuple has no __dict__), without a call through Python.
py::object MakeResult(const veltrix::Result& r, bool complex) {
  TModuleObjects& objects = Objects();
  auto* type = reinterpret_cast<PyTypeObject*>(objects.Result.ptr());
  PyObject* tuple = type->tp_alloc(type, 4);
  if (!tuple) throw py::error_already_set();
  py::object result = py::reinterpret_steal<py::object>(tuple);
  PyObject* value = complex ? PyComplex_FromDoubles(r.value.re, r.value.im)
                            : PyFloat_FromDouble(r.value.re);
  if (!value) throw py::error_already_set();
  PyTuple_SET_ITEM(tuple, 0, value);
  PyTuple_SET_ITEM(tuple, 1, PyLong_FromLong(r.status));
  const py::object& error = r.error >= 0 && r.error < ErrorCodes ? objects.ErrorTexts[r.error]
                                                                  : objects.FaultTexts[0];
  const py::object& fault = r.fault > 0 && r.fault < Faults ? objects.FaultTexts[r.fault]
                                                            : objects.FaultTexts[0];
  PyTuple_SET_ITEM(tuple, 2, error.inc_ref().ptr());
  PyTuple_SET_ITEM(tuple, 3, fault.inc_ref().ptr());
  return result;
}

// ---------------------------------------------------------------------------
// Arrays: every value broadcast to one shape (without copying), walked in C
// order. Worker threads take blocks of points from a shared counter, so that
// a few slow points (long integrals) do not hold up one thread's share.

constexpr std::size_t BlockPoints = 2048;

struct TInput {
  const char* data = nullptr;       // nullptr: the variable is 0 everywhere
  std::vector<py::ssize_t> strides; // in bytes, 0 along broadcast axes
  // Bytes from one point to the next in C order when that is the same
  // everywhere (an item: C-contiguous; 0: one value broadcast); else -1.
  py::ssize_t step = -1;
};

// The step of a walk in C order over shape with these strides, as TInput's.
py::ssize_t LinearStep(const std::vector<py::ssize_t>& shape, const std::vector<py::ssize_t>& strides,
                       py::ssize_t item) {
  bool constant = true, contiguous = true;
  py::ssize_t expected = item;
  for (std::size_t d = shape.size(); d-- > 0;) {
    if (shape[d] == 1) continue;  // never stepped along
    if (strides[d] != 0) constant = false;
    if (strides[d] != expected) contiguous = false;
    expected *= shape[d];
  }
  return constant ? 0 : contiguous ? item : -1;
}

struct TArrayJob {
  bool complex = false;
  std::vector<py::ssize_t> shape;
  std::size_t count = 0;
  std::array<TInput, VariableCount> inputs;
  bool linear = false;  // every input with data has a step
  // Outputs, C-contiguous over the broadcast shape.
  char* value = nullptr;
  std::uint8_t* status = nullptr;
  std::int8_t* error = nullptr;
  std::uint8_t* fault = nullptr;
};

// The library reads each variable's values where they are, at a fixed step
// (0 for one value broadcast), and writes the results straight into the
// outputs. Only inputs whose points lie at no one step in C order (a strided
// view of several axes, Fortran order, a broadcast along some axes only) are
// gathered first, a block at a time, into columns of their own.
struct TBlockColumns {
  std::array<const double*, VariableCount> values{};  // nullptr: 0 everywhere
  std::array<std::ptrdiff_t, VariableCount> strides{};
};

// The columns of points [begin, begin + n), gathered into scratch (BlockPoints
// items per variable) where the inputs have no step.
TBlockColumns BlockColumns(const TArrayJob& job, std::size_t begin, std::size_t n, std::vector<double>& scratch) {
  TBlockColumns columns;
  const std::size_t parts = job.complex ? 2 : 1;
  const auto item = static_cast<std::ptrdiff_t>(parts * sizeof(double));
  if (job.linear) {
    for (int v = 0; v < VariableCount; ++v) {
      const TInput& input = job.inputs[v];
      if (!input.data) continue;
      columns.values[v] = reinterpret_cast<const double*>(input.data + static_cast<py::ssize_t>(begin) * input.step);
      columns.strides[v] = input.step;
    }
    return columns;
  }
  scratch.resize(BlockPoints * parts * VariableCount);
  const std::size_t dims = job.shape.size();
  std::vector<py::ssize_t> index(dims);
  std::size_t rest = begin;
  for (std::size_t d = dims; d-- > 0;) {
    index[d] = static_cast<py::ssize_t>(rest % static_cast<std::size_t>(job.shape[d]));
    rest /= static_cast<std::size_t>(job.shape[d]);
  }
  std::array<py::ssize_t, VariableCount> offset{};
  std::array<double*, VariableCount> column{};
  for (int v = 0; v < VariableCount; ++v) {
    if (!job.inputs[v].data) continue;
    for (std::size_t d = 0; d < dims; ++d) offset[v] += index[d] * job.inputs[v].strides[d];
    column[v] = scratch.data() + static_cast<std::size_t>(v) * BlockPoints * parts;
    columns.values[v] = column[v];
    columns.strides[v] = item;
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (int v = 0; v < VariableCount; ++v)
      if (column[v]) std::memcpy(column[v] + k * parts, job.inputs[v].data + offset[v], static_cast<std::size_t>(item));
    // The next index in C order, carrying into the slower axes.
    for (std::size_t d = dims; d-- > 0;) {
      for (int v = 0; v < VariableCount; ++v)
        if (job.inputs[v].data) offset[v] += job.inputs[v].strides[d];
      if (++index[d] < job.shape[d]) break;
      for (int v = 0; v < VariableCount; ++v)
        if (job.inputs[v].data) offset[v] -= job.inputs[v].strides[d] * job.shape[d];
      index[d] = 0;
    }
  }
  return columns;
}

// The points still to do: the first block not taken, and whether a worker
// ran out of memory.
struct TBlockQueue {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
};

// Evaluates the points from queue.next on, a block at a time, until all are
// done or the stop flag is raised. The GIL is not held.
void EvaluateBlocks(const veltrix::Expression& e, const TArrayJob& job, TBlockQueue& queue,
                    const volatile int* stop) noexcept {
  try {
    std::vector<double> scratch;
    const std::size_t parts = job.complex ? 2 : 1;
    while (!*stop && !queue.failed) {
      const std::size_t begin = queue.next.fetch_add(BlockPoints);
      if (begin >= job.count) return;
      const std::size_t n = std::min(BlockPoints, job.count - begin);
      const TBlockColumns columns = BlockColumns(job, begin, n, scratch);
      const int stopped = e.EvaluateColumns(
          n, columns.values, columns.strides, reinterpret_cast<double*>(job.value) + begin * parts,
          job.status + begin, job.error + begin, job.fault + begin, stop, 1);
      if (stopped < 0) throw std::bad_alloc();  // the library's neutral value when memory ran out
      if (stopped != 0) {
        // This block is unfinished. The lowest such block is where the
        // evaluation goes on, if it does.
        std::size_t expected = queue.next.load();
        while (begin < expected && !queue.next.compare_exchange_weak(expected, begin)) {
        }
        return;
      }
    }
  } catch (...) {  // std::bad_alloc, and nothing else is thrown here
    queue.failed = true;
  }
}

void EvaluateArray(const veltrix::Expression& e, const TArrayJob& job, int jobs) {
  TInterruptWatch watch;
  TBlockQueue queue;
  const std::size_t blocks = (job.count + BlockPoints - 1) / BlockPoints;
  const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), blocks));
  for (;;) {
    {
      py::gil_scoped_release release;
      std::vector<std::thread> workers;
      // The calling thread is one of the workers; a thread that cannot be
      // started leaves its share to the others.
      try {
        for (int t = 1; t < threads; ++t)
          workers.emplace_back(EvaluateBlocks, std::cref(e), std::cref(job), std::ref(queue), watch.Flag());
      } catch (const std::exception&) {
      }
      EvaluateBlocks(e, job, queue, watch.Flag());
      for (std::thread& worker : workers) worker.join();
    }
    if (queue.failed) throw std::bad_alloc();
    if (!watch.Stopped()) return;
    CheckSignals();  // KeyboardInterrupt, or a handler of the user's that returned
    watch.Rearm();
    // Blocks past the lowest stopped one that finished are evaluated
    // again, to the same bytes.
  }
}

// ---------------------------------------------------------------------------
// The expression.

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

class TExpression {
 public:
  struct TArguments {
    std::array<PyObject*, VariableCount> values{};  // borrowed; nullptr for 0
    bool scalar = true;
    int jobs = 0;
  };

  TExpression(py::str text, bool complex, py::str letters)
      : TExpression(Encode(text), EncodeLetters(letters), text, complex, letters) {}

  // The values from a call's positional values and its keywords, the names
  // of these in kwnames (a tuple, as a vectorcall passes them) or the keys
  // of kwargs (a dict); either may be nullptr.
  TArguments Arguments(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject* kwargs) const {
    TArguments a;
    if (nargs > VariableCount)
      throw py::type_error("at most three values (the first, second and third variable), " +
                           std::to_string(nargs) + " given");
    std::copy(args, args + nargs, a.values.begin());
    PyObject* jobs = Py_None;
    const auto keyword = [&](PyObject* name, PyObject* value) {
      if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "jobs") == 0) {
        jobs = value;
        return;
      }
      const int place = Place(name);
      if (a.values[place])
        throw py::type_error("the variable '" + py::str(name).cast<std::string>() + "' is given twice");
      a.values[place] = value;
    };
    if (kwnames) {
      for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
        keyword(PyTuple_GET_ITEM(kwnames, k), args[nargs + k]);
    }
    if (kwargs) {
      PyObject *name, *value;
      Py_ssize_t at = 0;
      while (PyDict_Next(kwargs, &at, &name, &value)) keyword(name, value);
    }
    for (PyObject* value : a.values)
      if (value && !IsScalar(value)) a.scalar = false;
    if (!a.scalar || jobs != Py_None) a.jobs = Jobs(py::reinterpret_borrow<py::object>(jobs));
    return a;
  }

  const py::str& Text() const { return text_; }
  bool Complex() const { return complex_; }
  const py::str& Letters() const { return letters_; }
  // What an expression pickles, and what makes Dask's name of a task.
  py::tuple State() const { return py::make_tuple(text_, complex_, letters_); }

  py::object Evaluate(const TArguments& a) const {
    if (a.scalar) return MakeResult(EvaluateScalar(a), complex_);
    return EvaluateArrays(a);
  }

  py::object Call(const TArguments& a) const {
    TModuleObjects& objects = Objects();
    if (a.scalar) {
      const veltrix::Result r = EvaluateScalar(a);
      if (r.status == 4) {
        PyErr_SetObject(objects.FaultError.ptr(), objects.FaultTexts[r.fault].ptr());
        throw py::error_already_set();
      }
      if (r.status == 1) Warn(objects.ErrorTexts[r.error]);
      return complex_ ? py::object(py::reinterpret_steal<py::object>(
                            PyComplex_FromDoubles(r.value.re, r.value.im)))
                      : py::object(py::float_(r.value.re));
    }
    py::object results = EvaluateArrays(a);
    RaiseOrWarn(results);
    return results.attr("value");
  }

  std::string Repr() const {
    return "veltrix.Expression(" + py::repr(text_).cast<std::string>() +
           (complex_ ? ", complex=True" : "") +
           (letters_.equal(py::str("xyz")) ? "" : ", letters=" + py::repr(letters_).cast<std::string>()) +
           ")";
  }

 private:
  TExpression(const std::string& bytes, const std::string& letterBytes, const py::str& text,
              bool complex, const py::str& letters)
      : text_(text),
        complex_(complex),
        letters_(letters),
        letterPlaces_(LowerCase(letterBytes)),
        expression_(Parse(bytes, complex, letterBytes)),
        mayBeLong_(MayBeLong(bytes)) {
    const std::vector<veltrix::Message> messages = expression_.Messages();
    if (messages.empty()) return;
    py::list list;
    for (const veltrix::Message& m : messages)
      list.append(py::make_tuple(Decode(m.text), m.position < 0 ? py::object(py::none())
                                                                 : py::object(py::int_(m.position))));
    PyErr_SetObject(Objects().ParseError.ptr(), list.ptr());
    throw py::error_already_set();
  }

  static veltrix::Expression Parse(const std::string& text, bool complex, const std::string& letters) {
    py::gil_scoped_release release;  // a long text takes a while
    return veltrix::Expression::Parse(text, complex ? veltrix::Mode::Complex : veltrix::Mode::Real, letters);
  }

  static std::string LowerCase(std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  }

  // Only an integral makes one evaluation long (or a text of many thousand
  // terms); such texts are evaluated at scalars as arrays are, without the
  // GIL and stopped by Ctrl-C, which costs a microsecond that short ones
  // are spared.
  static bool MayBeLong(const std::string& text) {
    return text.size() > (1u << 16) || LowerCase(text).find("simpson") != std::string::npos;
  }

  // A text as veltrix-cli reads its bytes: UTF-8, with the bytes that are
  // not UTF-8 back from the surrogates that stand for them.
  static std::string Encode(const py::str& text) {
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
    if (!bytes) throw py::error_already_set();
    std::string result(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return result;
  }

  // A message, which may quote such bytes of the letters, as the text gave them.
  static py::str Decode(const std::string& text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
  }

  // The letters go to the library as a C string.
  static std::string EncodeLetters(const py::str& letters) {
    std::string bytes = Encode(letters);
    if (bytes.find('\0') != std::string::npos) throw py::value_error("the letters hold a NUL character");
    return bytes;
  }

  // The variable (0 to 2) that a keyword names: the first of the first three
  // letters equal to it, in either case, as the text finds them.
  int Place(PyObject* name) const {
    if (PyUnicode_Check(name) && PyUnicode_GET_LENGTH(name) == 1) {
      Py_UCS4 c = PyUnicode_READ_CHAR(name, 0);
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
      for (std::size_t k = 0; k < letterPlaces_.size() && k < VariableCount; ++k)
        if (static_cast<unsigned char>(letterPlaces_[k]) == c) return static_cast<int>(k);
    }
    throw py::type_error("'" + py::str(name).cast<std::string>() + "' is none of the variables (letters " +
                         py::repr(letters_).cast<std::string>() + ")");
  }

  static int Jobs(const py::object& jobs) {
    if (jobs.is_none()) return static_cast<int>(std::min<unsigned>(DefaultJobs(), MaxJobs));
    if (PyBool_Check(jobs.ptr()) || !PyIndex_Check(jobs.ptr()))
      throw py::type_error("jobs must be a whole number or None");
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(py::int_(jobs).ptr(), &overflow);
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (overflow != 0 || n < 1 || n > MaxJobs) throw py::value_error("jobs must be 1 to 1024, or None for every hardware thread");
    return static_cast<int>(n);
  }

  veltrix::Result EvaluateScalar(const TArguments& a) const {
    std::array<veltrix::Value, VariableCount> v{};
    for (int k = 0; k < VariableCount; ++k)
      if (a.values[k]) v[k] = ScalarValue(a.values[k], complex_);
    if (!mayBeLong_) return expression_.Evaluate(v[0], v[1], v[2]);
    // Without the GIL, and stopped by Ctrl-C as an array is.
    TInterruptWatch watch;
    veltrix::Result r{};
    for (;;) {
      int stopped;
      {
        py::gil_scoped_release release;
        stopped = expression_.EvaluateUntil(v, std::span(&r, 1), watch.Flag(), 1);
      }
      if (stopped != 1) return r;
      CheckSignals();
      watch.Rearm();
    }
  }

  // The values as arrays of float64 (complex128 in Complex mode).
  py::array ValueArray(PyObject* value) const {
    TModuleObjects& objects = Objects();
    py::array array = objects.NumPy.attr("asarray")(py::handle(value));
    const char kind = array.dtype().kind();
    if (kind == 'c' && !complex_)
      throw py::type_error("a complex value needs a complex expression (complex=True)");
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f' && kind != 'c')
      throw py::type_error("values must be numbers, not an array of dtype " +
                           py::str(array.dtype()).cast<std::string>());
    return array.attr("astype")(complex_ ? "complex128" : "float64", py::arg("copy") = false);
  }

  py::object EvaluateArrays(const TArguments& a) const {
    TModuleObjects& objects = Objects();
    std::array<py::array, VariableCount> arrays;
    py::list shapes;
    for (int k = 0; k < VariableCount; ++k) {
      if (!a.values[k]) continue;
      arrays[k] = ValueArray(a.values[k]);
      shapes.append(arrays[k].attr("shape"));
    }
    const py::tuple shape = objects.BroadcastShapes(*shapes);
    TArrayJob job;
    job.complex = complex_;
    job.count = 1;
    for (const py::handle extent : shape) {
      job.shape.push_back(extent.cast<py::ssize_t>());
      job.count *= static_cast<std::size_t>(job.shape.back());
    }
    for (int k = 0; k < VariableCount; ++k) {
      if (!a.values[k]) continue;
      arrays[k] = objects.BroadcastTo(arrays[k], shape);
      job.inputs[k].data = static_cast<const char*>(arrays[k].data());
      job.inputs[k].strides.assign(arrays[k].strides(), arrays[k].strides() + arrays[k].ndim());
      job.inputs[k].step = LinearStep(job.shape, job.inputs[k].strides,
                                      static_cast<py::ssize_t>(complex_ ? 2 * sizeof(double) : sizeof(double)));
    }
    job.linear = std::all_of(job.inputs.begin(), job.inputs.end(),
                             [](const TInput& input) { return !input.data || input.step >= 0; });
    py::array value(py::dtype(complex_ ? "complex128" : "float64"), job.shape);
    py::array_t<std::uint8_t> status(job.shape);
    py::array_t<std::int8_t> error(job.shape);
    py::array_t<std::uint8_t> fault(job.shape);
    job.value = static_cast<char*>(value.mutable_data());
    job.status = status.mutable_data();
    job.error = error.mutable_data();
    job.fault = fault.mutable_data();
    if (job.count > 0) EvaluateArray(expression_, job, a.jobs);
    return objects.Results(value, status, error, fault);
  }

  static void Warn(const py::object& message) {
    if (PyErr_WarnEx(Objects().EvaluationWarning.ptr(), py::str(message).cast<std::string>().c_str(), 1) != 0)
      throw py::error_already_set();
  }

  // The call form over arrays: the first point's fault in C order is
  // raised, with the results on the exception, so that nothing is lost;
  // else the first point's evaluation error is warned of.
  static void RaiseOrWarn(const py::object& results) {
    TModuleObjects& objects = Objects();
    const auto status = results.attr("status").cast<py::array_t<std::uint8_t>>();
    const auto fault = results.attr("fault").cast<py::array_t<std::uint8_t>>();
    const auto error = results.attr("error").cast<py::array_t<std::int8_t>>();
    const std::size_t n = static_cast<std::size_t>(status.size());
    const std::uint8_t* s = status.data();
    for (std::size_t k = 0; k < n; ++k) {
      if (s[k] == 4) {
        py::object exception = objects.FaultError(objects.FaultTexts[fault.data()[k]]);
        exception.attr("results") = results;
        PyErr_SetObject(objects.FaultError.ptr(), exception.ptr());
        throw py::error_already_set();
      }
    }
    for (std::size_t k = 0; k < n; ++k)
      if (s[k] == 1) return Warn(objects.ErrorTexts[error.data()[k]]);
  }

  py::str text_;
  bool complex_;
  py::str letters_;
  std::string letterPlaces_;  // the letters' bytes, lower case
  veltrix::Expression expression_;
  bool mayBeLong_;
};

std::string Format(py::handle value, int decimals, bool complex) {
  const veltrix::Value v = ScalarValue(value.ptr(), complex);
  if (decimals < 0 || decimals > 9) throw py::value_error("decimals must be 0 to 9");
  return veltrix::Format(complex ? veltrix::Mode::Complex : veltrix::Mode::Real, v, decimals);
}

// evaluate and __call__ go straight through CPython's calling conventions,
// not pybind11's dispatcher, which would cost the scalar form more than the
// evaluation itself. Exceptions become Python's as pybind11 would make them.
template <typename F>
PyObject* Guarded(F&& f) noexcept {
  try {
    return f().release().ptr();
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (const py::builtin_exception& error) {
    error.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
  return nullptr;
}

// The expression behind self, an instance of Expression (the method
// descriptor has checked that), or a TypeError for one made by __new__ alone,
// which pybind11's own methods would read as if it were whole.
const TExpression& Self(PyObject* self) {
  auto* instance = reinterpret_cast<py::detail::instance*>(self);
  void* value = instance->get_value_and_holder().value_ptr();
  if (!value) throw py::type_error("an Expression made without its text");
  return *static_cast<const TExpression*>(value);
}

PyObject* EvaluateMethod(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return Guarded([&] {
    const TExpression& e = Self(self);
    return e.Evaluate(e.Arguments(args, nargs, kwnames, nullptr));
  });
}

PyObject* CallMethod(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return Guarded([&] {
    const TExpression& e = Self(self);
    return e.Call(e.Arguments(args, nargs, kwnames, nullptr));
  });
}

// The type's call slot: Python calls an instance with a tuple and a dict.
PyObject* CallSlot(PyObject* self, PyObject* args, PyObject* kwargs) {
  return Guarded([&] {
    const TExpression& e = Self(self);
    return e.Call(e.Arguments(&PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), nullptr, kwargs));
  });
}

PyMethodDef EvaluateDef = {
    "evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(EvaluateMethod)),
    METH_FASTCALL | METH_KEYWORDS,
    "evaluate(*values, jobs=None, **by_letter)\n\n"
    "A Result for scalar values; for arrays (or array-likes) a Results of their broadcast\n"
    "shape, evaluated on jobs worker threads (None: every hardware thread) without the GIL.\n"
    "A value is given by position (first, second, third variable) or by its letter; a\n"
    "missing one is 0. A value that is not finite makes its point's status 4."};

PyMethodDef CallDef = {
    "__call__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(CallMethod)),
    METH_FASTCALL | METH_KEYWORDS,
    "e(*values, jobs=None, **by_letter): the value alone, as evaluate gives it. A fault\n"
    "(status 4) raises FaultError; an evaluation error (status 1) warns EvaluationWarning."};

void AddMethod(py::handle type, PyMethodDef& def) {
  PyObject* method = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(type.ptr()), &def);
  if (!method) throw py::error_already_set();
  type.attr(def.ml_name) = py::reinterpret_steal<py::object>(method);
}

void Bind(py::object result, py::object results, py::object parseError, py::object faultError,
          py::object evaluationWarning) {
  TModuleObjects& objects = Objects();
  objects.Result = std::move(result);
  objects.Results = std::move(results);
  objects.ParseError = std::move(parseError);
  objects.FaultError = std::move(faultError);
  objects.EvaluationWarning = std::move(evaluationWarning);
}

}  // namespace

PYBIND11_MODULE(_veltrix, m) {
  m.doc() = "The compiled half of veltrix; import veltrix instead.";
  TModuleObjects& objects = Objects();
  objects.NumPy = py::module_::import("numpy");
  objects.Generic = objects.NumPy.attr("generic");
  objects.ComplexFloating = objects.NumPy.attr("complexfloating");
  objects.BroadcastShapes = objects.NumPy.attr("broadcast_shapes");
  objects.BroadcastTo = objects.NumPy.attr("broadcast_to");
  objects.MainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  for (int code = 0; code < ErrorCodes; ++code) objects.ErrorTexts[code] = TextOrNone(vx_error_text(code));
  for (int fault = 0; fault < Faults; ++fault) objects.FaultTexts[fault] = TextOrNone(vx_fault_text(fault));

  m.def("_bind", &Bind);
  m.def("version", [] { return std::string(veltrix::Version()); });
  m.def("format", &Format, py::arg("value"), py::arg("decimals") = 3, py::arg("complex") = false,
        "format(value, decimals=3, complex=False): the answer text as veltrix-cli prints it,\n"
        "for a Python or NumPy scalar, with 0 to 9 decimals.");
  m.def("error_text", [](int code) -> py::object {
    if (code == -1) return py::none();
    if (code < 0 || code >= ErrorCodes) throw py::value_error("an evaluation error's code is 0 to 18, or -1 for none");
    return Objects().ErrorTexts[code];
  }, py::arg("code"));
  m.def("fault_text", [](int fault) -> py::object {
    if (fault < 0 || fault >= Faults) throw py::value_error("a fault is 0 (none) to 3");
    return Objects().FaultTexts[fault];
  }, py::arg("fault"));

  py::class_<TExpression> expression(m, "Expression",
      "Expression(text, *, complex=False, letters=\"xyz\")\n\n"
      "An expression text parsed once, in Real or Complex mode, over the variables named by\n"
      "letters (the first, second and third). Raises ParseError when the text does not parse.\n"
      "Picklable: it pickles its text, mode and letters, and parses again.");
  expression
      .def(py::init<py::str, bool, py::str>(), py::arg("text"), py::kw_only(), py::arg("complex") = false,
           py::arg("letters") = "xyz")
      .def_property_readonly("text", [](py::handle self) { return Self(self.ptr()).Text(); })
      .def_property_readonly("complex", [](py::handle self) { return Self(self.ptr()).Complex(); })
      .def_property_readonly("letters", [](py::handle self) { return Self(self.ptr()).Letters(); })
      .def("__repr__", [](py::handle self) { return Self(self.ptr()).Repr(); })
      .def(py::pickle([](py::handle self) { return Self(self.ptr()).State(); },
                      [](const py::tuple& state) {
                        if (state.size() != 3) throw py::value_error("not the state of a veltrix.Expression");
                        return TExpression(state[0].cast<py::str>(), state[1].cast<bool>(),
                                           state[2].cast<py::str>());
                      }))
      .def("__dask_tokenize__", [](py::handle self) { return Self(self.ptr()).State(); });
  AddMethod(expression, EvaluateDef);
  AddMethod(expression, CallDef);
  // Setting __call__ made the slot look the method up at every call; call
  // straight in instead.
  reinterpret_cast<PyTypeObject*>(expression.ptr())->tp_call = CallSlot;
}

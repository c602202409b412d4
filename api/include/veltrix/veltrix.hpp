// libveltrix for C++: a header-only layer over <veltrix/veltrix.h>. An
// Expression owns its parsed text and releases it; it moves but does not
// copy. Evaluations are const and may run on one Expression from several
// threads at once.
#ifndef VELTRIX_VELTRIX_HPP
#define VELTRIX_VELTRIX_HPP

#include <veltrix/veltrix.h>

#include <array>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

enum class Mode { Real = VX_REAL, Complex = VX_COMPLEX };

using Value = vx_value;    // {re, im}; im is 0 in real mode
using Result = vx_result;  // status, value, error, fault as vx_evaluate gives them

// One parse message and the 0-based position, in code points, of the token
// it was recorded at; -1 for a message about the letters.
struct Message {
  std::string text;
  long position = -1;

  friend bool operator==(const Message&, const Message&) = default;
};

// The answer text of value with decimals 0 to 9, as veltrix-cli prints it;
// empty for decimals outside 0 to 9.
inline std::string Format(Mode mode, Value value, int decimals) {
  const auto vxMode = static_cast<vx_mode>(mode);
  std::string text(vx_format(vxMode, value, decimals, nullptr, 0), '\0');
  if (!text.empty()) vx_format(vxMode, value, decimals, text.data(), text.size() + 1);
  return text;
}

// The library's version, "0.2.0".
inline std::string_view Version() noexcept { return vx_version(); }

class Expression {
 public:
  // Parses text for the mode; letters name the first, second and third
  // variable. Throws std::bad_alloc when memory runs out.
  static Expression Parse(std::string_view text, Mode mode = Mode::Real,
                          std::string_view letters = "xyz") {
    const std::string lettersText(letters);
    vx_expression* const handle = vx_parse(static_cast<vx_mode>(mode), lettersText.c_str(),
                                           text.data() != nullptr ? text.data() : "", text.size());
    if (handle == nullptr) throw std::bad_alloc();
    return Expression(handle);
  }

  Expression(Expression&& other) noexcept : Handle_(std::exchange(other.Handle_, nullptr)) {}
  Expression& operator=(Expression&& other) noexcept {
    if (this != &other) {
      vx_free(Handle_);
      Handle_ = std::exchange(other.Handle_, nullptr);
    }
    return *this;
  }
  Expression(const Expression&) = delete;
  Expression& operator=(const Expression&) = delete;
  ~Expression() { vx_free(Handle_); }

  // True when the text parsed and can be evaluated (a moved-from Expression
  // cannot).
  bool Parsed() const noexcept { return Handle_ != nullptr && vx_message_count(Handle_) == 0; }

  // The parse messages in the order the window lists them; empty when it parsed.
  std::vector<Message> Messages() const {
    std::vector<Message> messages;
    const int count = vx_message_count(Handle_);
    messages.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
      messages.push_back({vx_message(Handle_, k), vx_message_position(Handle_, k)});
    return messages;
  }

  // One evaluation for the three variables' values (see vx_evaluate).
  Result Evaluate(Value v1, Value v2, Value v3) const noexcept {
    return vx_evaluate(Handle_, v1, v2, v3);
  }
  Result Evaluate(double x = 0, double y = 0, double z = 0) const noexcept {
    return Evaluate(Value{x, 0}, Value{y, 0}, Value{z, 0});
  }

  // values holds rows of three, one row per element of results; jobs 0 uses
  // every hardware thread. False when the sizes disagree or it did not parse.
  bool EvaluateMany(std::span<const Value> values, std::span<Result> results,
                    int jobs = 0) const noexcept {
    if (values.size() != 3 * results.size()) return false;
    return vx_evaluate_many(Handle_, results.size(), values.data(), results.data(), jobs) == 0;
  }
  std::vector<Result> EvaluateMany(std::span<const Value> values, int jobs = 0) const {
    std::vector<Result> results(values.size() / 3);
    if (values.size() % 3 != 0 || !EvaluateMany(values, std::span<Result>(results), jobs))
      results.clear();
    return results;
  }

  // As EvaluateMany; stops within half a second of *stop becoming nonzero,
  // leaving the rows not finished with status 4. 1 when it stopped, 0 when
  // every row finished, -1 when the sizes disagree or it did not parse.
  int EvaluateUntil(std::span<const Value> values, std::span<Result> results,
                    const volatile int* stop, int jobs = 0) const noexcept {
    if (values.size() != 3 * results.size()) return -1;
    return vx_evaluate_until(Handle_, results.size(), values.data(), results.data(), jobs, stop);
  }

  // As EvaluateUntil over values in columns (see vx_evaluate_columns):
  // variable v's values from values[v] at strides[v] bytes apart (nullptr
  // for 0), the results into the four arrays of count elements (value has
  // 2 count in Complex mode). 1 when it stopped, 0 when every point
  // finished, -1 when an array is missing or it did not parse.
  int EvaluateColumns(std::size_t count, const std::array<const double*, 3>& values,
                      const std::array<std::ptrdiff_t, 3>& strides, double* value,
                      unsigned char* status, signed char* error, unsigned char* fault,
                      const volatile int* stop = nullptr, int jobs = 0) const noexcept {
    return vx_evaluate_columns(Handle_, count, values.data(), strides.data(), value, status, error,
                               fault, jobs, stop);
  }

  // The C handle, for calls this layer does not wrap; still owned here.
  const vx_expression* Handle() const noexcept { return Handle_; }

 private:
  explicit Expression(vx_expression* handle) noexcept : Handle_(handle) {}

  vx_expression* Handle_ = nullptr;
};

}  // namespace veltrix

#endif  // VELTRIX_VELTRIX_HPP

// The two number modes. The mode selects the keyword table and node codes,
// the evaluator, the stored result and the answer text.
#pragma once

namespace veltrix {

enum class TNumberMode { nmReal, nmComplex };

}  // namespace veltrix

#include "OutputWriter.h"

#include "JsonWriter.h"
#include "TextWriter.h"

namespace veltrix {

std::unique_ptr<TOutputWriter> MakeOutputWriter(TOutputFormat format, std::ostream& out,
                                                std::ostream& err, bool carets) {
  switch (format) {
    case TOutputFormat::ofJson: return std::make_unique<TJsonWriter>(out);
    case TOutputFormat::ofText: break;
    case TOutputFormat::ofCsv: break;  // a table of a sweep; a line alone is written as text
  }
  return std::make_unique<TTextWriter>(out, err, carets);
}

}  // namespace veltrix

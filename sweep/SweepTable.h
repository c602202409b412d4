// The table of a sweep on a stream, one line per point as the points come:
// text (a header line, columns separated by a tab), CSV (RFC 4180: a header
// row, CR LF, fields quoted where they must be) or JSON Lines (one object per
// point, keys the column names). Columns: each swept letter's value, answer,
// value (Real) or re and im (Complex), status, messages; each expression
// after the first adds these columns but the letters again, their names
// suffixed with its position (answer2, value2, ...). Numbers are the
// shortest text that reads back to the same double (ShortestText).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "NumberMode.h"
#include "Sweep.h"

namespace veltrix {

enum class TTableFormat { tfText, tfCsv, tfJson };

class TSweepTable final : public TSweepSink {
 public:
  TSweepTable(std::ostream& out, TTableFormat format, TNumberMode mode, int decimals,
              std::vector<std::string> letters, std::size_t expressions = 1);

  void Start() override;
  void Format(const TPointResult& point, std::string& row) const override;
  void Point(const TPointResult& point) override;
  void Flush() override;

  // The sweep's time: a last object {"time_ms": N} in JSON. Text and CSV
  // report it elsewhere (on standard error).
  void Time(std::int64_t milliseconds);

  std::vector<std::string> Columns() const;

 private:
  void Row(const std::vector<std::string>& fields);
  std::vector<std::string> Messages(const TExpressionResult& result) const;
  void FormatJson(const TPointResult& point, std::string& row) const;
  void FormatDelimited(const TPointResult& point, std::string& row) const;

  std::ostream& Out_;
  TTableFormat Format_;
  TNumberMode Mode_;
  int Decimals_;
  std::vector<std::string> Letters_;
  std::size_t Expressions_;
  std::vector<std::string> Columns_;
};

}  // namespace veltrix

// A table of a complex expression over points of the unit circle, as a C++
// program on the header-only layer: one parse, every row evaluated on worker
// threads at once.
//
//   veltrix-table "exp(z)*z" 8
#include <veltrix/veltrix.hpp>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " EXPRESSION [POINTS]\n";
    return 2;
  }
  const auto e = veltrix::Expression::Parse(argv[1], veltrix::Mode::Complex, "z");
  if (!e.Parsed()) {
    for (const veltrix::Message& message : e.Messages())
      std::cerr << message.text << " (at " << message.position << ")\n";
    return 3;
  }
  const int points = argc > 2 ? std::atoi(argv[2]) : 8;
  std::vector<veltrix::Value> rows;
  for (int k = 0; k < points; ++k) {
    const double angle = 2 * std::numbers::pi * k / points;
    rows.insert(rows.end(), {{std::cos(angle), std::sin(angle)}, {0, 0}, {0, 0}});
  }
  const std::vector<veltrix::Result> results = e.EvaluateMany(rows);
  int worst = 0;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const veltrix::Result& r = results[k];
    std::cout << veltrix::Format(veltrix::Mode::Complex, rows[3 * k], 3) << "\t";
    if (r.status == 4)
      std::cout << vx_fault_text(r.fault) << "\n";
    else
      std::cout << veltrix::Format(veltrix::Mode::Complex, r.value, 6) << "\n";
    worst = std::max(worst, r.status);
  }
  return worst;
}

// The bound of the sweep bench's text row: the row TSweepTable writes for a
// point of one letter and one real expression with an answer and no
// message, by code made for that row alone: the letter's value written with
// the shortest-digits conversion inline, the status and the empty messages
// as constants, with no room checks or separators to choose, the row added
// to the string once. The same text to the byte: the bench checks every row
// before it times them.
#pragma once

#include <string>

#include "Sweep.h"

namespace veltrix {

// False for a point of another kind, whose row the table writes.
bool BoundRow(const TPointResult& point, int decimals, std::string& row);

}  // namespace veltrix

// The two policies of the reference walks: the plain walk, and the checked
// walk that finds the first unguarded fault.
#pragma once

#include "FpFaults.h"

namespace veltrix::reference {

// The plain walk: nothing between the nodes.
struct TFastWalk {
  template <typename T>
  static T Check(T value) {
    return value;
  }
};

// The checked walk looks at the flags once every node (and every step of an
// integration) has computed its value, and keeps the first fault it sees.
// Within one node the flags cannot tell the order, so division by zero and
// overflow win over invalid, which usually follows from them. The first fault
// is the thread's own, as the flags are.
struct TCheckedWalk {
  static inline thread_local TFpFault First = TFpFault::fpNone;

  // Out of line, so that the walk's frames stay as small as in the fast walk.
  template <typename T>
  [[gnu::noinline]] static T Check(T value) {
    KeepValue(value);  // the flags are read only once the value exists
    if (First == TFpFault::fpNone) First = RaisedFpFault();
    return value;
  }
};

}  // namespace veltrix::reference

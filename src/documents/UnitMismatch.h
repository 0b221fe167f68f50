#pragma once

namespace inkbridge {

// A Komori job whose separations do not add up to the configured units. The reader reports it so
// that the driver above can tell the operator (the "MSG_31" text) without holding up the loop.
struct UnitMismatch {
  int front = 0;  // children of the job's Front partition
  int back = 0;   // children of the job's Back partition
  int units = 0;  // the configured units
};

}  // namespace inkbridge

#pragma once

#include <string>

#include "documents/JobVariant.h"
#include "documents/SelectionVariant.h"

namespace inkbridge {

// One console family as the document side sees it: how its jobs are read and written and how
// its job files are chosen.
struct ConsoleProfile {
  std::string console;  // for the operator, e.g. "MAN LoopLink RCI console"
  JobVariant job;
  SelectionVariant selection;
};

}  // namespace inkbridge

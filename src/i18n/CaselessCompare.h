#pragma once

// CaselessCompare moved to platform/, where the INI file and the process list use it too.
#include "platform/CaselessCompare.h"

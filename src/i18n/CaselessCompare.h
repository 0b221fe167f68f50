#pragma once

// The comparison lives in platform/, where the document readers below i18n share it.
#include "platform/CaselessCompare.h"

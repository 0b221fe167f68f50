#pragma once

#include <QIcon>

namespace inkbridge {

// The program's icon, drawn rather than shipped: four ink keys in the process colours.
QIcon AppIcon();

}  // namespace inkbridge

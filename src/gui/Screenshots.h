#pragma once

#include <QString>

namespace inkbridge {

class MainWindow;

// Saves a picture of every page of the window (and of the busy notification) into folder, as
// gui-<page>.png; false when one could not be written.
bool SaveScreenshots(MainWindow& window, const QString& folder);

}  // namespace inkbridge

/*
 * Fills the locations from the documents and application-data special folders and the suite's data
 * folder given; readOnly stays false.
 */
#include "app/ConfigLocations.h"

namespace inkbridge {

ConfigLocations ConfigLocations::For(const SpecialFolderPaths& special,
                                     std::string suiteDataFolder) {
  ConfigLocations locations;
  locations.documents = special.Path(SpecialFolder::Documents);
  locations.applicationData = special.Path(SpecialFolder::ApplicationData);
  locations.suiteDataFolder = std::move(suiteDataFolder);
  return locations;
}

}  // namespace inkbridge

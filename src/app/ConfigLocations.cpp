#include "app/ConfigLocations.h"

#include "platform/SpecialFolders.h"

namespace inkbridge {

ConfigLocations ConfigLocations::ForThisMachine(std::string suiteDataFolder) {
  ConfigLocations locations;
  locations.documents = SpecialFolders::Path(SpecialFolder::Documents);
  locations.applicationData = SpecialFolders::Path(SpecialFolder::ApplicationData);
  locations.suiteDataFolder = std::move(suiteDataFolder);
  return locations;
}

}  // namespace inkbridge

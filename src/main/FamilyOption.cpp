/*
 * Adds a --family option bound to the given string that accepts only InstallationFamily option
 * names, in any case, and returns it for callers to refine.
 */
#include "app/InstallationFamily.h"
#include "main/Verbs.h"

namespace inkbridge {

CLI::Option* AddFamilyOption(CLI::App& verb, std::string& family) {
  return verb
      .add_option("--family", family,
                  "Installation family (man, kba, komori, shinohara); without it the family INI "
                  "file in the application folder decides, MAN when there is none")
      ->check(CLI::IsMember(InstallationFamily::OptionNames(), CLI::ignore_case));
}

}  // namespace inkbridge

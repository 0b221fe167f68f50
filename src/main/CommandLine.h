#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkbridge {

// Parses the command line and runs the chosen verb's callback. nullopt when the verb ran (its
// exit code is the one it stored); otherwise the exit code of the program: 0 after --help or
// --version (printed on stdout), 2 after a usage error (said on stderr, with the nearest verb
// when the verb is unknown).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// The candidate nearest to name by edit distance (insertions, deletions, substitutions and swaps
// of neighbours); empty when none is within half the name's length, so a word that only shares a
// letter or two with a verb is not offered as that verb.
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace inkbridge

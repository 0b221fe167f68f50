#include "main/CommandLine.h"

#include <algorithm>
#include <iostream>

namespace inkbridge {

namespace {

// Usage errors have one exit code, whatever the parser's kind of error.
constexpr int kUsageError = 2;

// Insertions, deletions, substitutions and swaps of two neighbours ("lgo" is one from "log"),
// each counting one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The verb the command line names: its first word, unless that is an option (the program has
// no option that stands before a verb, so a word after one may be that option's value).
std::string VerbWord(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return {};
  return argv[1];
}

std::vector<std::string> VerbNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* verb : app.get_subcommands([](CLI::App*) { return true; })) {
    names.push_back(verb->get_name());
  }
  return names;
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
  std::string nearest;
  std::size_t best = name.size() / 2 + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(name, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    const std::string verb = VerbWord(argc, argv);
    const std::vector<std::string> verbs = VerbNames(app);
    if (!verb.empty() && std::find(verbs.begin(), verbs.end(), verb) == verbs.end()) {
      std::cerr << "inkbridge: unknown verb \"" << verb << "\"";
      const std::string nearest = NearestName(verb, verbs);
      if (!nearest.empty()) std::cerr << "; did you mean \"" << nearest << "\"?";
      std::cerr << "\nRun with --help for the verbs.\n";
      return kUsageError;
    }
    app.exit(error, std::cout, std::cerr);
    return kUsageError;
  }
}

}  // namespace inkbridge

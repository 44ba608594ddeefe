// The checks of the configuration's lines.
//
// A word is taken as a misspelt key when it is within two edits of one: the keys are long
// (seven letters or more), and all but one hold an underscore, so ordinary words in a
// comment without a leading ";" hardly ever come that close.
#include "config/config_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "io/text.h"

namespace tarnwick {
namespace {

constexpr std::size_t kMostEdits = 2;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t shorter = std::min(a.size(), b.size());
  if (longer - shorter > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return std::min(row[b.size()], limit + 1);
}

void check_config_line(long number, std::string_view raw, const WarningSink& warn) {
  const std::string_view written = trim_leading(raw);
  if (written.empty() || !is_letter(written[0])) return;
  const std::string line = upper_case(written);
  const std::string at =
      "line " + std::to_string(number) + " of " + std::string(kConfigFileName) + ": ";
  if (const ConfigKey* key = key_of(line)) {
    if (const std::string problem = value_problem(*key, line); !problem.empty()) {
      warn(at + problem);
    }
    return;
  }
  const std::size_t end = line.find_first_of(" \t=");
  const std::string_view word = std::string_view(line).substr(0, end);
  std::string_view nearest;
  std::size_t fewest = kMostEdits + 1;
  for (const ConfigKey& key : config_keys()) {
    if (const std::size_t edits = edit_distance(word, key.name, kMostEdits); edits < fewest) {
      nearest = key.name;
      fewest = edits;
    }
  }
  if (!nearest.empty()) {
    warn(at + "\"" + std::string(written.substr(0, word.size())) +
         "\" is not a key, and the line is passed over; did you mean " + std::string(nearest) +
         "?");
  }
}

}  // namespace tarnwick

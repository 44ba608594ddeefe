// The checks of the configuration's lines.
//
// A word is taken as a misspelt key when it is within two edits of one: the keys are seven
// letters or more and hold an underscore, so ordinary words in a comment without a leading
// ";" hardly ever come that close.
#include "config/config_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "io/platform.h"
#include "io/text.h"

namespace tarnwick {
namespace {

constexpr std::size_t kMostEdits = 2;

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view recognised_key(std::string_view line) {
  for (const std::string_view key : kConfigKeys) {
    if (line.substr(0, key.size()) == key) return key;
  }
  return {};
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// What is wrong with the value of a line that begins with `key`; empty when nothing is.
std::string value_problem(std::string_view key, std::string_view line) {
  const char after = line.size() > key.size() ? line[key.size()] : ' ';
  if (after == '=' || after == '\t') {
    return std::string(key) + " is followed by " + (after == '=' ? "\"=\"" : "a tab") +
           "; only a space separates a key from its value";
  }
  const std::string value(trim_trailing(extract_value(line)));
  if (value == kValueError) {
    return std::string(key) + " has no space before a value, so its value becomes " +
           quoted(kValueError);
  }
  if (key == "DRIVE_MAP") {
    std::size_t letter;
    std::string folder;
    if (!parse_drive_map(value, letter, folder)) {
      return "DRIVE_MAP " + quoted(value) +
             " is not a drive letter, a colon, a space and a folder (as in \"C: /srv/bbs\"); "
             "the line is passed over";
    }
    return {};
  }
  if (key == "MAX_UPLOADS" && parse_max_uploads(value) == 0) {
    return "MAX_UPLOADS " + quoted(value) + " is not a whole number from 1 to " +
           std::to_string(kMostMaxUploads) + " in digits only; the capacity stays " +
           std::to_string(kDefaultMaxUploads);
  }
  if (key == "SHOW_WHERE" && value != "YES" && value != "NO") {
    return "SHOW_WHERE " + quoted(value) + " is neither YES nor NO; it is taken as NO";
  }
  const bool names_file = key == "FILE_INDEX" || key == "DUP_LOG" || key == "MAX_LOG";
  if (names_file && !value.empty() && check_file_name(value) != 0) {
    return "the value of " + std::string(key) + " " + quoted(value) + " is not a usable file name";
  }
  return {};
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
  if (const std::string_view key = recognised_key(line); !key.empty()) {
    if (const std::string problem = value_problem(key, line); !problem.empty()) {
      warn(at + problem);
    }
    return;
  }
  const std::size_t end = line.find_first_of(" \t=");
  const std::string_view word = std::string_view(line).substr(0, end);
  std::string_view nearest;
  std::size_t fewest = kMostEdits + 1;
  for (const std::string_view key : kConfigKeys) {
    if (const std::size_t edits = edit_distance(word, key, kMostEdits); edits < fewest) {
      nearest = key;
      fewest = edits;
    }
  }
  if (!nearest.empty()) {
    warn(at + quoted(written.substr(0, word.size())) +
         " is not a key, and the line is passed over; did you mean " + std::string(nearest) + "?");
  }
}

}  // namespace tarnwick

// The table of configuration keys.
#include "config/config_keys.h"

#include "io/platform.h"
#include "io/run_error.h"
#include "io/text.h"

namespace tarnwick {
namespace {

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

[[noreturn]] void too_many_areas(const LinePlace& place) {
  RunError failure = make_run_error(kSubscriptOutOfRange);
  failure.action = FileAction::read;
  failure.role = FileRole::configuration;
  failure.file = place.file;
  failure.reason = "line " + std::to_string(place.number) + " is FILE_AREA line " +
                   std::to_string(kMaxFileAreas + 1) + "; at most " +
                   std::to_string(kMaxFileAreas) + " are taken";
  throw failure;
}

// The drive letter (0 for A to 25 for Z) and folder of a DRIVE_MAP value: a letter, a
// colon, one or more spaces and the folder; false for a value of any other shape.
bool parse_drive_map(std::string_view value, std::size_t& letter, std::string& folder) {
  if (value.size() < 4 || value[0] < 'A' || value[0] > 'Z' || value[1] != ':' || value[2] != ' ') {
    return false;
  }
  const std::string_view rest = trim_leading(value.substr(3));
  if (rest.empty()) return false;
  letter = static_cast<std::size_t>(value[0] - 'A');
  folder.assign(rest);
  return true;
}

// The capacity a MAX_UPLOADS value gives: digits only (leading zeros allowed) for a whole
// number from 1 to kMostMaxUploads; 0 for a value of any other shape.
int parse_max_uploads(std::string_view value) {
  if (value.empty()) return 0;
  int number = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    if (number > kMostMaxUploads) return 0;  // also keeps a long row of digits in range
  }
  return number;
}

std::string unusable_file_name(std::string_view key, std::string_view value) {
  if (value.empty() || check_file_name(value) == 0) return {};
  return "the value of " + std::string(key) + " " + quoted(value) + " is not a usable file name";
}

// A key that takes one of two words; any other value is taken as the second.
std::string neither(std::string_view key, std::string_view value, std::string_view one,
                    std::string_view other) {
  if (value == one || value == other) return {};
  return std::string(key) + " " + quoted(value) + " is neither " + std::string(one) + " nor " +
         std::string(other) + "; it is taken as " + std::string(other);
}

constexpr ConfigKey kKeys[] = {
    {"FILE_AREA",
     [](Settings& s, const std::string& value, const LinePlace& place) {
       if (s.file_areas.size() == kMaxFileAreas) too_many_areas(place);
       s.file_areas.push_back(value);
     },
     nullptr},
    {"UPLOAD_AREA",
     [](Settings& s, const std::string& value, const LinePlace&) {
       s.upload_area = value;
       s.has_upload_area = true;
     },
     nullptr},
    {"FILE_INDEX",
     [](Settings& s, const std::string& value, const LinePlace&) { s.file_index = value; },
     unusable_file_name},
    {"DUP_LOG", [](Settings& s, const std::string& value, const LinePlace&) { s.dup_log = value; },
     unusable_file_name},
    {"MAX_LOG", [](Settings& s, const std::string& value, const LinePlace&) { s.max_log = value; },
     unusable_file_name},
    {"DRIVE_MAP",
     [](Settings& s, const std::string& value, const LinePlace&) {
       std::size_t letter;
       std::string folder;
       if (parse_drive_map(value, letter, folder)) s.drive_map[letter] = folder;
     },
     [](std::string_view, std::string_view value) -> std::string {
       std::size_t letter;
       std::string folder;
       if (parse_drive_map(value, letter, folder)) return {};
       return "DRIVE_MAP " + quoted(value) +
              " is not a drive letter, a colon, a space and a folder (as in \"C: /srv/bbs\"); "
              "the line is passed over";
     }},
    {"SHOW_WHERE",
     [](Settings& s, const std::string& value, const LinePlace&) { s.show_where = value == "YES"; },
     [](std::string_view key, std::string_view value) { return neither(key, value, "YES", "NO"); }},
    {"IGNORE_NAME",
     // Kept whole: the scan compares its base name, by the same rule as an upload's.
     [](Settings& s, const std::string& value, const LinePlace&) {
       s.ignored_names.push_back(value);
     },
     nullptr},
    {"MAX_UPLOADS",
     // A value of the wrong shape stands for the usual capacity, with a warning.
     [](Settings& s, const std::string& value, const LinePlace&) {
       const int capacity = parse_max_uploads(value);
       s.max_uploads = capacity == 0 ? kDefaultMaxUploads : capacity;
     },
     [](std::string_view, std::string_view value) -> std::string {
       if (parse_max_uploads(value) != 0) return {};
       return "MAX_UPLOADS " + quoted(value) + " is not a whole number from 1 to " +
              std::to_string(kMostMaxUploads) + " in digits only; the capacity stays " +
              std::to_string(kDefaultMaxUploads);
     }},
    {"QUARANTINE",
     // A folder, so that a file name can be appended to it as to an area's prefix.
     [](Settings& s, const std::string& value, const LinePlace&) {
       s.quarantine = value;
       if (!value.empty() && value.back() != '\\' && value.back() != '/') s.quarantine += '\\';
     },
     nullptr},
    {"HOOK_FAILURE",
     [](Settings& s, const std::string& value, const LinePlace&) {
       s.hook_failure_accept = value == "ACCEPT";
     },
     [](std::string_view key, std::string_view value) {
       return neither(key, value, "ACCEPT", "REJECT");
     }},
};

}  // namespace

std::span<const ConfigKey> config_keys() {
  return kKeys;
}

const ConfigKey* key_of(std::string_view line) {
  for (const ConfigKey& key : kKeys) {
    if (left_text(line, static_cast<int>(key.name.size())) == key.name) return &key;
  }
  return nullptr;
}

std::string_view extract_value(std::string_view line) {
  const int space = find_text(line, " ");
  if (space == 0) return kValueError;
  return trim_leading(text_from(line, space));
}

std::string value_problem(const ConfigKey& key, std::string_view line) {
  const std::string name(key.name);
  const char after = line.size() > name.size() ? line[name.size()] : ' ';
  if (after == '=' || after == '\t') {
    return name + " is followed by " + (after == '=' ? "\"=\"" : "a tab") +
           "; only a space separates a key from its value";
  }
  const std::string value(trim_trailing(extract_value(line)));
  if (value == kValueError) {
    return name + " has no space before a value, so its value becomes " + quoted(kValueError);
  }
  return key.problem ? key.problem(name, value) : std::string();
}

}  // namespace tarnwick

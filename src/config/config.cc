// Reading TARNWICK.CFG: only lines that begin with a key count, in any case.
#include "config/config.h"

#include "config/config_check.h"
#include "io/run_error.h"
#include "io/text.h"

namespace tarnwick {
namespace {

[[noreturn]] void too_many_areas(std::string_view name, long line) {
  RunError failure = make_run_error(kSubscriptOutOfRange);
  failure.action = FileAction::read;
  failure.role = "the configuration";
  failure.file = name;
  failure.reason = "line " + std::to_string(line) + " is FILE_AREA line " +
                   std::to_string(kMaxFileAreas + 1) + "; at most " +
                   std::to_string(kMaxFileAreas) + " are taken";
  throw failure;
}

}  // namespace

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

std::string_view extract_value(std::string_view line) {
  const int space = find_text(line, " ");
  if (space == 0) return kValueError;
  return trim_leading(text_from(line, space));
}

bool read_config(OpenFiles& files, Settings& settings, std::string_view name,
                 const WarningSink& warn) {
  if (!file_exists(files, name)) return false;
  const FileHandle handle = free_handle(files);
  open_file(files, name, handle, OpenMode::reading, "the configuration");
  long number = 0;
  for_each_line(files, handle, [&](const std::string& raw) {
    ++number;
    if (warn) check_config_line(number, raw, warn);
    const std::string line = upper_case(trim_leading(raw));
    auto is_key = [&](std::string_view key) {
      return left_text(line, static_cast<int>(key.size())) == key;
    };
    auto value = [&] { return std::string(trim_trailing(extract_value(line))); };
    if (is_key("FILE_AREA")) {
      if (settings.file_areas.size() == kMaxFileAreas) too_many_areas(name, number);
      settings.file_areas.push_back(value());
    } else if (is_key("UPLOAD_AREA")) {
      settings.upload_area = value();
    } else if (is_key("FILE_INDEX")) {
      settings.file_index = value();
    } else if (is_key("DUP_LOG")) {
      settings.dup_log = value();
    } else if (is_key("MAX_LOG")) {
      settings.max_log = value();
    } else if (is_key("DRIVE_MAP")) {
      std::size_t letter;
      std::string folder;
      if (parse_drive_map(value(), letter, folder)) settings.drive_map[letter] = folder;
    } else if (is_key("SHOW_WHERE")) {
      settings.show_where = value() == "YES";
    } else if (is_key("IGNORE_NAME")) {
      settings.ignored_names.push_back(value());
    } else if (is_key("MAX_UPLOADS")) {
      // A value of the wrong shape stands for the usual capacity; check_config_line warns.
      const int capacity = parse_max_uploads(value());
      settings.max_uploads = capacity == 0 ? kDefaultMaxUploads : capacity;
    }
  });
  close_file(files, handle);
  return true;
}

}  // namespace tarnwick

// Reading TARNWICK.CFG: only lines that begin with a key count, in any case.
#include "config/config.h"

#include "io/run_error.h"
#include "io/text.h"

namespace tarnwick {

std::string_view extract_value(std::string_view line) {
  const int space = find_text(line, " ");
  if (space == 0) return kValueError;
  return trim_leading(text_from(line, space));
}

bool read_config(OpenFiles& files, Settings& settings, std::string_view name) {
  if (!file_exists(files, name)) return false;
  const FileHandle handle = free_handle(files);
  open_file(files, name, handle, OpenMode::reading);
  for_each_line(files, handle, [&](const std::string& raw) {
    const std::string line = upper_case(trim_leading(raw));
    auto is_key = [&](std::string_view key) {
      return left_text(line, static_cast<int>(key.size())) == key;
    };
    auto value = [&] { return std::string(trim_trailing(extract_value(line))); };
    if (is_key("FILE_AREA")) {
      if (settings.file_areas.size() == kMaxFileAreas) throw_run_error(kSubscriptOutOfRange);
      settings.file_areas.push_back(value());
    } else if (is_key("UPLOAD_AREA")) {
      settings.upload_area = value();
    } else if (is_key("FILE_INDEX")) {
      settings.file_index = value();
    } else if (is_key("DUP_LOG")) {
      settings.dup_log = value();
    } else if (is_key("MAX_LOG")) {
      settings.max_log = value();
    }
  });
  close_file(files, handle);
  return true;
}

}  // namespace tarnwick

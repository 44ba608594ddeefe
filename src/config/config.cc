// Reading TARNWICK.CFG: only lines that begin with a key count, in any case.
#include "config/config.h"

#include "io/text.h"

namespace tarnwick {

bool read_config(OpenFiles& files, Settings& settings, std::string_view name,
                 const ConfigLineCheck& check) {
  if (!file_exists(files, name)) return false;
  const FileHandle handle = free_handle(files);
  open_file(files, name, handle, OpenMode::reading, FileRole::configuration);
  long number = 0;
  for_each_line(files, handle, [&](const std::string& raw) {
    ++number;
    if (check) check(number, raw);
    const std::string line = upper_case(trim_leading(raw));
    if (const ConfigKey* key = key_of(line)) {
      key->apply(settings, std::string(trim_trailing(extract_value(line))), {name, number});
    }
  });
  close_file(files, handle);
  return true;
}

}  // namespace tarnwick

// Finding out why a listing is missing, and counting an over-full one. Both serve only the
// diagnostics, so neither ever raises: a run's own course is decided elsewhere.
#include "dupe/area_check.h"

#include "dupe/listing.h"
#include "io/platform.h"
#include "io/run_error.h"
#include "io/standard_error.h"

namespace tarnwick {
namespace {

bool ends_with_separator(std::string_view prefix) {
  return !prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/');
}

// The path on disk of `name`, as far as it can be found.
std::string disk_path(const OpenFiles& files, std::string_view name) {
  std::string path;
  resolve_path(map_drive(files.drives, name), path);
  return shown_path(path);
}

}  // namespace

std::string listing_absence(const OpenFiles& files, std::string_view prefix) {
  const std::string listing = listing_path(prefix);
  const std::string quoted = "\"" + listing + "\"";
  if (const std::string folder = missing_folder(files, listing); !folder.empty()) {
    return quoted + " does not exist: there is no folder " + shown_path(folder);
  }
  return quoted + " (" + disk_path(files, listing) + ") does not exist";
}

std::string separator_hint(const OpenFiles& files, std::string_view prefix) {
  if (prefix.empty() || ends_with_separator(prefix) || !folder_exists(files, prefix)) return {};
  const bool slashes =
      prefix.find('/') != std::string_view::npos && prefix.find('\\') == std::string_view::npos;
  return std::string(prefix) + " is a folder: did you mean " + std::string(prefix) +
         (slashes ? "/" : "\\") + " ?";
}

std::string missing_area_warning(const OpenFiles& files, std::string_view prefix) {
  std::string text = "area " + std::string(prefix) + " is left out of the index: its listing " +
                     listing_absence(files, prefix);
  if (const std::string hint = separator_hint(files, prefix); !hint.empty()) {
    text += "; " + hint;
  }
  return text;
}

long count_listing_entries(OpenFiles& files, std::string_view name, bool& whole) {
  long entries = 0;
  whole = false;
  const FileHandle handle = free_handle(files);
  if (handle == 0) return entries;
  try {
    open_file(files, name, handle, OpenMode::reading);
    for_each_line(files, handle, [&](const std::string& line) {
      if (is_entry_line(line)) ++entries;
    });
    whole = true;
  } catch (const RunError&) {
  } catch (const Interrupted&) {
    // The signal stays recorded; the run notices it at its next check.
  }
  try {
    close_file(files, handle);
  } catch (const RunError&) {
  }
  return entries;
}

}  // namespace tarnwick

// Looking into the disk for the diagnostics of a missing file. The run's own course is
// decided elsewhere, so nothing here ever raises.
#include "dupe/area_check.h"

#include "dupe/listing.h"
#include "io/platform.h"

namespace tarnwick {
namespace {

bool ends_with_separator(std::string_view prefix) {
  return !prefix.empty() && (prefix.back() == '\\' || prefix.back() == '/');
}

char lacking_separator(const OpenFiles& files, std::string_view prefix) {
  if (prefix.empty() || ends_with_separator(prefix) || !folder_exists(files, prefix)) return 0;
  const bool slashes =
      prefix.find('/') != std::string_view::npos && prefix.find('\\') == std::string_view::npos;
  return slashes ? '/' : '\\';
}

}  // namespace

std::string disk_path(const OpenFiles& files, std::string_view name) {
  std::string path;
  resolve_path(map_drive(files.drives, name), path);
  return path;
}

char unmapped_drive(const OpenFiles& files, std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char letter =
      name[0] >= 'a' && name[0] <= 'z' ? static_cast<char>(name[0] - 'a' + 'A') : name[0];
  if (letter < 'A' || letter > 'Z') return 0;
  if (!files.drives[static_cast<std::size_t>(letter - 'A')].empty()) return 0;
  // The drive's root: on a system without drive letters, a folder "C:" in the current one.
  const char root[] = {letter, ':', '\\', '\0'};
  return folder_exists(files, root) ? 0 : letter;
}

FilePlace file_place(const OpenFiles& files, std::string_view name) {
  FilePlace place;
  place.name = name;
  place.path = disk_path(files, name);
  place.missing_folder = missing_folder(files, name);
  place.drive = unmapped_drive(files, name);
  place.folder = !name.empty() && folder_exists(files, name);
  return place;
}

ListingPlace listing_place(const OpenFiles& files, std::string_view prefix) {
  const FilePlace file = file_place(files, listing_path(prefix));
  ListingPlace place;
  place.prefix = prefix;
  place.listing = file.name;
  place.path = file.path;
  place.missing_folder = file.missing_folder;
  place.drive = file.drive;
  place.separator = lacking_separator(files, prefix);
  return place;
}

bool same_file(const OpenFiles& files, std::string_view a, std::string_view b) {
  FileIdentity one, other;
  return !a.empty() && !b.empty() && platform_identity(disk_path(files, a), one) &&
         platform_identity(disk_path(files, b), other) && one == other;
}

}  // namespace tarnwick

// Looking into the disk for the diagnostics of a missing file. The run's own course is
// decided elsewhere, so nothing here ever raises.
#include "dupe/area_check.h"

#include "dupe/listing.h"
#include "io/platform.h"
#include "io/text.h"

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

// The letter of a drive that `missing` says is not there, upper-cased, when no DRIVE_MAP
// line maps it; else 0.
char drive_of(const OpenFiles& files, const MissingPlace& missing) {
  if (missing.kind != MissingKind::drive || missing.path.empty()) return 0;
  const char c = missing.path[0];
  const char letter = upper_char(c);
  if (letter < 'A' || letter > 'Z') return 0;
  return files.drives[static_cast<std::size_t>(letter - 'A')].empty() ? letter : 0;
}

}  // namespace

std::string disk_path(const OpenFiles& files, std::string_view name) {
  std::string path;
  resolve_path(map_drive(files.drives, name), path);
  return path;
}

char unmapped_drive(const OpenFiles& files, std::string_view name) {
  // On a system without drive letters, the drive of an unmapped letter is a folder "C:" in
  // the current one; on Windows the drive itself, also in a \\?\ name.
  return drive_of(files, missing_place(files, name));
}

FilePlace file_place(const OpenFiles& files, std::string_view name) {
  const MissingPlace missing = missing_place(files, name);
  FilePlace place;
  place.name = name;
  place.path = disk_path(files, name);
  if (missing.kind == MissingKind::folder) place.missing_folder = missing.path;
  place.drive = drive_of(files, missing);
  if (missing.kind == MissingKind::share) place.share = missing.path;
  place.folder = !name.empty() && folder_exists(files, name);
  return place;
}

ListingPlace listing_place(const OpenFiles& files, std::string_view prefix) {
  ListingPlace place;
  place.prefix = prefix;
  place.file = file_place(files, listing_path(prefix));
  place.file.folder = false;
  place.separator = lacking_separator(files, prefix);
  return place;
}

std::size_t same_file_among(const OpenFiles& files, std::string_view name,
                            std::span<const std::string> others) {
  // The file `name` leads to is looked up once, however many others it is held against: a
  // board of a hundred areas asks this at every check.
  FileIdentity one;
  if (name.empty() || !platform_identity(disk_path(files, name), one)) return others.size();
  for (std::size_t k = 0; k < others.size(); ++k) {
    FileIdentity other;
    if (!others[k].empty() && platform_identity(disk_path(files, others[k]), other) &&
        one == other) {
      return k;
    }
  }
  return others.size();
}

}  // namespace tarnwick

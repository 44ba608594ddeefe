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

ListingPlace listing_place(const OpenFiles& files, std::string_view prefix) {
  ListingPlace place;
  place.prefix = prefix;
  place.listing = listing_path(prefix);
  place.path = disk_path(files, place.listing);
  place.missing = missing_place(files, place.listing);
  place.separator = lacking_separator(files, prefix);
  return place;
}

}  // namespace tarnwick

// Where a file the run looks for lies on disk, and why an area's listing could not be
// found: the facts the diagnostics tell of a missing file.
#pragma once

#include <string>
#include <string_view>

#include "io/text_file.h"

namespace tarnwick {

/// Where `name` (DRIVE_MAP applied) is on disk, as far as its folders are found. Raises
/// nothing.
std::string disk_path(const OpenFiles& files, std::string_view name);

/// Where an area's listing is on disk, and for a missing one, why it is not there.
struct ListingPlace {
  std::string prefix;    ///< the area's directory prefix, as configured
  std::string listing;   ///< the listing's name: the prefix, then "Files.bbs"
  std::string path;      ///< the listing on disk, as far as its folders are found
  MissingPlace missing;  ///< the first thing on its way that does not exist
  char separator = 0;    ///< for a prefix that names a folder but ends in no separator, the one
                         ///< it lacks: '/' when it holds slashes only, else '\\'; 0 otherwise
};

/// The place of the listing of `prefix`. Raises nothing.
ListingPlace listing_place(const OpenFiles& files, std::string_view prefix);

}  // namespace tarnwick

// Where a file the run looks for lies on disk, why one could not be found, and whether two
// names lead to the same file: the facts the diagnostics tell of a missing file and of
// settings that get in each other's way.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "io/text_file.h"

namespace tarnwick {

/// Where `name` (DRIVE_MAP applied) is on disk, as far as its folders are found. Raises
/// nothing.
std::string disk_path(const OpenFiles& files, std::string_view name);

/// The drive letter that `name` begins with ("C:\BBS\" or "C:BBS\"; on Windows also
/// "\\?\C:\BBS\"), upper-cased, when no DRIVE_MAP line maps it and there is no such drive
/// (on a system without drive letters: no folder of that name); 0 for any other name.
/// Raises nothing.
char unmapped_drive(const OpenFiles& files, std::string_view name);

/// Where a file is on disk, and for a missing one, why it is not there.
struct FilePlace {
  std::string name;            ///< the file as the configuration names it
  std::string path;            ///< the file on disk, as far as its folders are found
  std::string missing_folder;  ///< the first folder on its way that does not exist, on disk
  char drive = 0;              ///< the drive it begins with, when unmapped_drive gives one
  std::string share;           ///< the network share it begins with, when that cannot be reached
  bool folder = false;         ///< it names a folder, not a file
};

/// The place of the file `name`. Raises nothing.
FilePlace file_place(const OpenFiles& files, std::string_view name);

/// Where an area's listing is on disk, and for a missing one, why it is not there.
struct ListingPlace {
  std::string prefix;  ///< the area's directory prefix, as configured
  FilePlace file;      ///< the listing, named by the prefix, then "Files.bbs"; one that is a
                       ///< folder is taken as missing, as a run takes it, never as `folder`
  char separator = 0;  ///< for a prefix that names a folder but ends in no separator, the one
                       ///< it lacks: '/' when it holds slashes only, else '\\'; 0 otherwise
};

/// The place of the listing of `prefix`. Raises nothing.
ListingPlace listing_place(const OpenFiles& files, std::string_view prefix);

/// The index of the first of `others` that leads to the file `name` leads to (DRIVE_MAP
/// applied, however each is spelt), or `others.size()` when none does or there is no such
/// file. Raises nothing.
std::size_t same_file_among(const OpenFiles& files, std::string_view name,
                            std::span<const std::string> others);

}  // namespace tarnwick

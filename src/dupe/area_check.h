// What the diagnostics say of an area's or the upload area's listing: why it could not be
// found, and how many entries an over-full one holds.
#pragma once

#include <string>
#include <string_view>

#include "io/text_file.h"

namespace tarnwick {

/// The listing of `prefix`, quoted, and why it is not there: `"GAMES\Files.bbs"
/// (./games/Files.bbs) does not exist`, or the folder on its way that is missing.
std::string listing_absence(const OpenFiles& files, std::string_view prefix);

/// "GAMES is a folder: did you mean GAMES\ ?" for a prefix without its trailing separator
/// that names a folder; empty otherwise.
std::string separator_hint(const OpenFiles& files, std::string_view prefix);

/// The warning for a file area whose listing does not exist.
std::string missing_area_warning(const OpenFiles& files, std::string_view prefix);

/// How many entry lines the listing `name` holds, read under a handle of its own. Raises
/// nothing: a failure or an interrupt stops the count, and `whole` is then false.
long count_listing_entries(OpenFiles& files, std::string_view name, bool& whole);

}  // namespace tarnwick

// The index builder: the name of every file listed in the board's areas, one per line, in
// area order and then listing order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dupe/area_check.h"
#include "io/activity_log.h"
#include "io/text_file.h"

namespace tarnwick {

/// Told of an area whose listing is missing, with the listing's place.
using MissingArea = std::function<void(const ListingPlace& listing)>;

/// Writes the index file anew from the listing of every area in `file_areas`, with one
/// "Building Index - Used " line per area read, or "*Can't find " for a missing listing.
/// Streams: nothing is held in memory. A missing listing is also told to `missing_area`.
void build_index(OpenFiles& files, ActivityLog& log, std::string_view file_index,
                 const std::vector<std::string>& file_areas, const MissingArea& missing_area = {});

}  // namespace tarnwick

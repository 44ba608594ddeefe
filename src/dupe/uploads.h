// The upload list: the base names of the upload area's listing, up to its capacity.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dupe/area_check.h"
#include "io/activity_log.h"
#include "io/text_file.h"

namespace tarnwick {

/// Upload base names in listing order; `count` is how many entry lines were taken.
struct UploadList {
  std::vector<std::string> names;
  int count = 0;
};

/// How loading the upload list ended, with what the diagnostics say of a listing that is
/// missing or over-full.
struct UploadsEnd {
  enum How {
    loaded,           ///< every entry's name is in the list
    listing_missing,  ///< the upload area has no listing
    over_capacity,    ///< the listing holds more entries than the list takes
  };
  How how = loaded;
  ListingPlace listing;        ///< listing missing or over capacity: the upload listing's place
  long entries = 0;            ///< over capacity: how many entry lines the listing holds
  bool counted_whole = false;  ///< over capacity: false when a failure cut the count short,
                               ///< so that `entries` is only a lower bound
};

/// What the loader tells its caller as it walks the listing: right before it stores an
/// upload name, and after every line (and once more when the walk is over, so that it is
/// told even of a listing without lines).
struct UploadSteps {
  std::function<void()> before_storing;
  std::function<void()> after_line;
};

/// Fills `uploads` from the listing of `upload_area` and writes "Processed Upload Area ".
/// Stops at the entry that would exceed `capacity`, and counts the listing's remaining
/// entries, raising nothing while it does; writes nothing when the listing is missing or
/// over capacity.
UploadsEnd load_uploads(OpenFiles& files, ActivityLog& log, UploadList& uploads,
                        std::string_view upload_area, int capacity, const UploadSteps& steps);

/// The file name of an upload as a command line names it: what follows its last "/" or
/// "\\", or with neither, what follows a drive's letter and colon ("C:FOO.ZIP"); else the
/// whole argument.
std::string_view upload_file_name(std::string_view argument);

/// Fills `uploads` with the base names of the uploads `arguments` name, in their order,
/// writing "Checking Upload " and the argument as given for each. Stops before the
/// argument that would exceed `capacity`, writing nothing for it; false then.
bool name_uploads(OpenFiles& files, ActivityLog& log, UploadList& uploads,
                  std::span<const std::string> arguments, int capacity);

}  // namespace tarnwick

// The upload list: the base names of the upload area's listing, at most 200.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/activity_log.h"
#include "io/run_error.h"
#include "io/text_file.h"

namespace tarnwick {

/// The most uploads a listing may hold.
inline constexpr int kMaxUploads = 200;

/// Upload base names in listing order; `count` is how many `names` holds.
struct UploadList {
  std::vector<std::string> names;
  int count = 0;
};

/// Fills `uploads` from the listing of `upload_area` and writes "Processed Upload Area ".
/// When the listing is missing it writes the "*Upload " line and the End line and returns
/// false. The trap is armed only while a name is stored, and disarmed on return.
bool load_uploads(OpenFiles& files, ActivityLog& log, FaultTrap& trap, UploadList& uploads,
                  std::string_view upload_area, std::string_view dup_log);

}  // namespace tarnwick

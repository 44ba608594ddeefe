// The duplicate scan: every index line whose key equals an upload name reports that
// upload, followed by the board-log lines that mention it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dupe/uploads.h"
#include "io/activity_log.h"
#include "io/text_file.h"

namespace tarnwick {

/// How the scan ended.
struct ScanEnd {
  enum How {
    finished,       ///< the whole index was read
    index_missing,  ///< the index file does not exist
  };
  How how = finished;
  std::vector<bool> reported;  ///< finished: for each upload, in list order, whether a
                               ///< "Duplicate Upload = " line named it
};

/// What the settings add to the scan; all of it is off by default.
struct ScanOptions {
  bool show_where = false;                     ///< each report names where its copy is listed
  std::span<const std::string> file_areas;     ///< the areas' prefixes, in configuration order
  std::span<const std::string> ignored_names;  ///< names whose base name is never reported
  std::function<void()> board_log_missing;     ///< told when the board log is not found
};

/// Walks the index file `file_index` once and reports every upload whose name equals an
/// index line's key, each report followed by its excerpts of the board log `max_log`.
ScanEnd scan_duplicates(OpenFiles& files, ActivityLog& log, const UploadList& uploads,
                        std::string_view file_index, std::string_view max_log,
                        const ScanOptions& options = {});

/// The excerpt of a board-log line whose first mention of a name ends at byte `from`
/// (counting from 0): the line up to and including the first space from there on, or the
/// whole line when no space follows.
std::string_view excerpt_of(std::string_view line, std::size_t from);

}  // namespace tarnwick

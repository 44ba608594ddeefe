// The Settings record that TARNWICK.CFG fills, and the limits of its values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "io/text_file.h"

namespace tarnwick {

/// The most FILE_AREA lines a configuration may hold.
inline constexpr std::size_t kMaxFileAreas = 100;

/// The upload list's capacity without a MAX_UPLOADS line, or with one of the wrong shape.
inline constexpr int kDefaultMaxUploads = 200;

/// The largest capacity a MAX_UPLOADS line may give.
inline constexpr int kMostMaxUploads = 10000;

/// The run's settings; every value is upper-case, and each starts empty or off.
struct Settings {
  std::vector<std::string> file_areas;     ///< directory prefixes, in file order
  std::string upload_area;                 ///< directory prefix of the upload area
  bool has_upload_area = false;            ///< an UPLOAD_AREA line was read
  std::string file_index;                  ///< path of the index file
  std::string dup_log;                     ///< path of the activity log
  std::string max_log;                     ///< path of the board's own log
  DriveMap drive_map;                      ///< DRIVE_MAP: the folder each drive letter stands for
  bool show_where = false;                 ///< SHOW_WHERE YES: each report names its area
  std::vector<std::string> ignored_names;  ///< IGNORE_NAME values: their base names go unreported
  int max_uploads = kDefaultMaxUploads;    ///< MAX_UPLOADS: the upload list's capacity
  std::string quarantine;            ///< QUARANTINE: the folder reported uploads go to, with its
                                     ///< separator at the end; empty: none
  bool hook_failure_accept = false;  ///< HOOK_FAILURE ACCEPT: an upload check that fails
                                     ///< lets the upload pass
};

}  // namespace tarnwick

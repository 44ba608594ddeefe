// The configuration file TARNWICK.CFG and the Settings record it fills.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_file.h"
#include "io/warning_sink.h"

namespace tarnwick {

/// The configuration file's name, looked up in the current directory.
inline constexpr std::string_view kConfigFileName = "TARNWICK.CFG";

/// The most FILE_AREA lines a configuration may hold.
inline constexpr std::size_t kMaxFileAreas = 100;

/// The upload list's capacity without a MAX_UPLOADS line, or with one of the wrong shape.
inline constexpr int kDefaultMaxUploads = 200;

/// The largest capacity a MAX_UPLOADS line may give.
inline constexpr int kMostMaxUploads = 10000;

/// The value stored for a setting line that holds no space.
inline constexpr std::string_view kValueError = "*Error in processing\\";

/// The run's settings; every value is upper-case, and each starts empty or off.
struct Settings {
  std::vector<std::string> file_areas;     ///< directory prefixes, in file order
  std::string upload_area;                 ///< directory prefix of the upload area
  std::string file_index;                  ///< path of the index file
  std::string dup_log;                     ///< path of the activity log
  std::string max_log;                     ///< path of the board's own log
  DriveMap drive_map;                      ///< DRIVE_MAP: the folder each drive letter stands for
  bool show_where = false;                 ///< SHOW_WHERE YES: each report names its area
  std::vector<std::string> ignored_names;  ///< IGNORE_NAME values: their base names go unreported
  int max_uploads = kDefaultMaxUploads;    ///< MAX_UPLOADS: the upload list's capacity
};

/// The drive letter (0 for A to 25 for Z) and folder of a DRIVE_MAP value: a letter, a
/// colon, one or more spaces and the folder; false for a value of any other shape.
bool parse_drive_map(std::string_view value, std::size_t& letter, std::string& folder);

/// The capacity a MAX_UPLOADS value gives: digits only (leading zeros allowed) for a whole
/// number from 1 to kMostMaxUploads; 0 for a value of any other shape.
int parse_max_uploads(std::string_view value);

/// The value of a normalised setting line: what follows its first space, leading spaces
/// removed; kValueError when the line holds no space.
std::string_view extract_value(std::string_view line);

/// Fills `settings` from the configuration file `name`. Returns false, touching nothing,
/// when the file does not exist; a 101st FILE_AREA line raises Subscript out of range.
/// Lines that look like mistakes are told to `warn` (see config_check.h).
bool read_config(OpenFiles& files, Settings& settings, std::string_view name = kConfigFileName,
                 const WarningSink& warn = {});

}  // namespace tarnwick

// The run-wide state that the driver owns and every step is handed, and the way a run
// ends.
#pragma once

#include <string>

#include "app/display.h"
#include "config/config.h"
#include "dupe/uploads.h"
#include "io/activity_log.h"
#include "io/run_error.h"
#include "io/text_file.h"

namespace tarnwick {

/// Exit statuses.
inline constexpr int kExitDone = 0;    ///< the duplicate scan reached its end
inline constexpr int kExitFailed = 1;  ///< any other end of a "-M" or "-C" run
inline constexpr int kExitUsage = 2;   ///< the command line selected no mode

/// Where the run is; it names the place in the untrapped-failure report.
enum class RunStep { start, config, open_log, index, uploads, scan };

/// Everything a run shares, from its start to its end.
struct Run {
  Display display;
  OpenFiles files;
  FaultTrap trap;
  std::string command_text;
  Settings settings;
  ActivityLog log;
  UploadList uploads;
  RunStep step = RunStep::start;
  int input_fd = 0;        ///< where the key prompt reads its key
  bool keyboard = false;   ///< standard input and output are both terminals
  int interrupted_by = 0;  ///< the signal that ended the run, or 0
};

/// Thrown once a run has ended; only the top of the run catches it.
struct RunEnd {
  int status = 0;
};

/// Closes every open file and ends the run with `status`.
[[noreturn]] void end_run(Run& run, int status);

}  // namespace tarnwick

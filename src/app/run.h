// The run-wide state that the driver owns and hands, piece by piece, to every step.
#pragma once

#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/display.h"
#include "app/fault_trap.h"
#include "config/config.h"
#include "dupe/uploads.h"
#include "io/activity_log.h"
#include "io/text_file.h"

namespace tarnwick {

/// Exit statuses.
inline constexpr int kExitDone = 0;      ///< the duplicate scan reached its end
inline constexpr int kExitFailed = 1;    ///< any other end of a "-M", "-C" or "-F" run
inline constexpr int kExitUsage = 2;     ///< the command line selected no mode
inline constexpr int kExitReported = 3;  ///< an "-F" run reported an upload it checked

/// Everything a run shares, from its start to its end.
struct Run {
  Display display;
  Diagnostics diagnostics;  ///< standard error
  OpenFiles files;
  FaultTrap trap;
  std::vector<std::string> hook_uploads;  ///< "-F": the uploads the command line names
  bool configured = false;                ///< the configuration has been read
  Settings settings;
  ActivityLog log;
  UploadList uploads;
  RunStep step = RunStep::start;
  int output_fd = -1;      ///< standard output, for the version line; -1: nowhere (tests)
  int input_fd = 0;        ///< where the key prompt reads its key
  bool keyboard = false;   ///< standard input and output are both terminals
  int interrupted_by = 0;  ///< the signal that ended the run, or 0
};

}  // namespace tarnwick

// The diagnostics on standard error: the one line that says why a run failed, and the
// warnings of likely mistakes. The screen, the activity log and the exit status stay as
// they are; these lines are told on a channel of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/run_error.h"
#include "io/warning_sink.h"

namespace tarnwick {

/// The lines of a run on standard error and where they go.
struct Diagnostics {
  int fd = -1;        ///< standard error; -1 keeps every line in `held` (tests)
  bool hold = false;  ///< standard error is the screen's terminal: lines wait for its last frame
  std::vector<std::string> held;  ///< lines not yet written, each with its line feed
};

/// Sets up `diagnostics` for standard error `error_fd` beside the screen on `screen_fd`.
void attach_diagnostics(Diagnostics& diagnostics, int error_fd, int screen_fd);

/// Tells "tarnwick: " + `text` and a line feed, at once or held.
void report(Diagnostics& diagnostics, std::string_view text);

/// Tells "tarnwick: warning: " + `text` and a line feed, at once or held.
void warn(Diagnostics& diagnostics, std::string_view text);

/// A sink that passes each warning to warn().
WarningSink warning_sink(Diagnostics& diagnostics);

/// Writes the held lines after the screen's last frame: a line end first, so that they
/// start below the cursor's row and nothing of the screen is written over.
void release_held(Diagnostics& diagnostics);

/// The text of the diagnostic of `failure`; `doing` says what the run was doing where the
/// failure names no file.
std::string failure_text(const RunError& failure, std::string_view doing);

}  // namespace tarnwick

// The diagnostics on standard error: the one line that says why a run failed, and the
// warnings of likely mistakes. The screen, the activity log and the exit status stay as
// they are; these lines are told on a channel of their own. Their wording lives here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/fault_trap.h"
#include "config/settings.h"
#include "dupe/area_check.h"
#include "dupe/uploads.h"
#include "io/run_error.h"
#include "io/warning_sink.h"

namespace tarnwick {

/// The lines of a run on standard error and where they go.
struct Diagnostics {
  int fd = -1;        ///< standard error; -1 keeps every line in `held` (tests)
  bool hold = false;  ///< standard error is the screen's terminal: lines wait for its last frame
  std::vector<std::string> held;  ///< lines not yet written, each with its line end
};

/// Sets up `diagnostics` for standard error `error_fd` beside the screen on `screen_fd`.
void attach_diagnostics(Diagnostics& diagnostics, int error_fd, int screen_fd);

/// Tells "tarnwick: " + `text` and the line end, at once or held.
void report(Diagnostics& diagnostics, std::string_view text);

/// Tells "tarnwick: warning: " + `text` and the line end, at once or held.
void warn(Diagnostics& diagnostics, std::string_view text);

/// A sink that passes each warning to warn().
WarningSink warning_sink(Diagnostics& diagnostics);

/// Writes the held lines after the screen's last frame: a line end first, so that they
/// start below the cursor's row and nothing of the screen is written over. True when it
/// wrote any.
bool release_held(Diagnostics& diagnostics);

/// A file as the configuration names it, in quotes, then in brackets where it lies on disk
/// (`path`, as the system gave it) when that is known and says more than the name:
/// "UPLOAD\Files.bbs" (./upload/Files.bbs).
std::string named_file(std::string_view name, std::string_view path);

/// What a file of `role` is to the run, as the diagnostics say it: "the index"; for an
/// area's listing, named `file`, "the listing of area GAMES\"; "the file" for no role.
std::string role_words(FileRole role, std::string_view file);

/// The diagnostic of `failure`, raised at the run's step `step`; `drive`: the drive that
/// the failure's file begins with where unmapped_drive gives one, else 0.
std::string failure_text(const RunError& failure, RunStep step, char drive = 0);

/// The diagnostic of a configuration file missing from the current folder `here` (empty
/// when the folder is not known).
std::string missing_config_text(std::string_view here);

/// The warning for an area left out of the index because its listing is missing.
std::string missing_area_text(const ListingPlace& listing);

/// The warning beside a missing upload listing whose prefix names a folder but lacks its
/// separator; empty for any other.
std::string upload_area_hint(const ListingPlace& listing);

/// The diagnostic of a missing upload listing.
std::string missing_uploads_text(const ListingPlace& listing);

/// The diagnostic of an upload listing that holds more than `capacity` entries.
std::string over_capacity_text(const UploadsEnd& end, int capacity);

/// The diagnostic of an "-F" command line that names `named` uploads, more than `capacity`.
std::string too_many_named_text(std::size_t named, int capacity);

/// The diagnostic of the index missing, or of no FILE_INDEX line; `checking` (a "-C" run)
/// adds how it is built.
std::string missing_index_text(const FilePlace& index, bool checking);

/// The warning for the board log missing, or for no MAX_LOG line; empty for the value of
/// a MAX_LOG line without a space, which the checks of the lines tell of.
std::string missing_board_log_text(const FilePlace& board_log);

/// Warns of settings that the run takes as they are but that cannot be what was meant: in
/// a make run (`making`) no FILE_AREA line; where the upload listing is read
/// (`listing_read`), the upload area also a file area; MAX_LOG naming the activity log or
/// the index. Files are compared where they lie on disk, so it is told once they are
/// there: the activity log open and a make run's index written.
void warn_of_settings(Diagnostics& diagnostics, const OpenFiles& files, const Settings& settings,
                      bool making, bool listing_read);

/// The diagnostic of a command line that selects no mode: `typed`, the command tail as
/// typed without its leading spaces (empty: no switch at all).
std::string no_mode_text(std::string_view typed);

}  // namespace tarnwick

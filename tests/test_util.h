// Shared test helpers: a scratch directory for tests that use real files, a way to run
// the built tarnwick in one, and the fixed texts the program puts on a stream, written out
// as the user sees them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/run_error.h"

namespace tarnwick::testing {

/// A fresh directory under the system's temporary folder, removed with everything in it
/// when the object goes.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The full path of `name` inside the directory.
  std::string path(std::string_view name) const;
  /// Writes `bytes` to `name` exactly, creating the folders it needs.
  void write(std::string_view name, std::string_view bytes) const;
  /// The bytes of `name`; empty when it does not exist.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  void make_dir(std::string_view name) const;

  std::string root;
};

/// The outcome of one run of the built program.
struct Ran {
  int status = -1;    ///< exit status; 128 + n when ended by signal n
  std::string out;    ///< everything written to standard output
  long peak_kib = 0;  ///< the most memory the run held at once, in KiB
};

/// Runs the built tarnwick in `dir` with `arguments`, standard input from /dev/null and
/// standard output captured.
Ran run_tarnwick(const std::string& dir, const std::vector<std::string>& arguments);

/// `text` with every stamp "MM-DD-YYYY HH:MM:SS: " replaced by "<stamp>".
std::string mask_stamps(std::string_view text);

/// True when `text` begins with a stamp "MM-DD-YYYY HH:MM:SS: ".
bool starts_with_stamp(std::string_view text);

/// Joins lines, ending each with a carriage return and a line feed.
std::string crlf(const std::vector<std::string>& lines);

/// The code of the RunError that `call` raises, or 0 when it raises none.
template <typename Call>
int error_of(Call&& call) {
  try {
    call();
  } catch (const RunError& e) {
    return e.code;
  }
  return 0;
}

// The fixed texts on a stream. ----------------------------------------------------------
// A stream has no cursor: every line ends with CR LF and a line the cursor places starts
// in column 1.

/// The banner: title, copyright and notice, each centred.
std::string stream_banner();

/// The usage screen that follows the banner when the command line selects no mode.
std::string stream_usage();

/// The header shown once the activity log is open.
std::string stream_logging_header();

/// What follows the banner when there is no configuration file.
std::string stream_missing_config();

/// The untrapped-failure report line of `message`, at the program address `address`
/// (four hex digits, a colon, four hex digits).
std::string report_line(std::string_view message, std::string_view address);

/// The report line of a failure at the run's step `step`: 1 reading the configuration,
/// 2 opening the activity log, 3 building the index, 4 reading the uploads, 5 the scan.
std::string report(std::string_view message, int step);

}  // namespace tarnwick::testing

// Shared test helpers: a scratch directory for tests that use real files, and a way to
// run the built tarnwick in one.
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
  std::string err;    ///< everything written to standard error
  long peak_kib = 0;  ///< the most memory the run held at once, in KiB
};

/// Runs the built tarnwick in `dir` with `arguments`, standard input from /dev/null and
/// standard output and standard error captured.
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

/// The bytes the banner puts on a stream.
std::string stream_banner();

/// The bytes the logging header puts on a stream.
std::string stream_logging_header();

}  // namespace tarnwick::testing

// Shared test helpers: a scratch directory for tests that use real files, running the
// built tarnwick in one, the small boards several tests set up, the fixed texts the
// program puts on a stream, written out as the user sees them, and what the screen tests
// compare a terminal with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/display.h"
#include "io/run_error.h"

namespace tarnwick::testing {

/// A fresh directory under the system's temporary folder, removed with everything in it
/// when the object goes.
struct ScratchDir {
  ScratchDir();
  /// The same under the folder `parent` instead, which must exist.
  explicit ScratchDir(const std::string& parent);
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

/// A folder on another file system than the scratch folders': a tmpfs at /dev/shm on
/// Linux, reached as Z:\\dev\\shm under wine. Empty when there is none, and `why` then says so.
std::string other_file_system(std::string& why);

/// Every entry under the folder, by its path relative to the root: a regular file's
/// bytes, or for one larger than `whole_up_to` bytes its size and time of change; any
/// other entry as "(not a file)".
std::map<std::string, std::string> snapshot(const ScratchDir& dir,
                                            std::uintmax_t whole_up_to = UINTMAX_MAX);

/// The outcome of one run of the built program.
struct Ran {
  int status = -1;    ///< exit status; 128 + n when ended by signal n
  std::string out;    ///< everything written to standard output
  std::string err;    ///< everything written to standard error
  long peak_kib = 0;  ///< the most memory the run held at once, in KiB
};

#ifdef _WIN32
using Process = void*;  ///< a process HANDLE, nullptr when none was started
#else
using Process = pid_t;  ///< a process id, -1 when none was started
#endif

/// Starts the built tarnwick in `dir` with `arguments`, standard input from /dev/null (NUL
/// on Windows) and standard output to the file `out` (created or emptied). Standard error
/// goes to the file `err` when one is named, else where the caller's goes. The caller
/// waits for the process (and on Windows closes its handle).
Process spawn_tarnwick(const std::string& dir, const std::vector<std::string>& arguments,
                       const std::string& out, const std::string& err = {});

/// Runs the built tarnwick as spawn_tarnwick does, waits for its end and takes what it
/// wrote to standard output and standard error.
Ran run_tarnwick(const std::string& dir, const std::vector<std::string>& arguments);

/// Waits up to `limit` for the end of a process spawn_tarnwick started, and kills it past
/// that (on Windows the handle is closed then); its exit status, 128 + n when it was ended
/// by signal n, -1 when it had to be killed.
int wait_for_exit(Process process, std::chrono::milliseconds limit);

/// True when the process has ended; it is still to be waited for.
bool has_ended(Process process);

/// Makes the file or folder `name` in `dir` one that run_tarnwick_denied's runs may not
/// read (or, for a folder, search). Root reads everything, so as root the folder and all
/// in it are opened to the unprivileged user 65534, who then runs the program, and `name`
/// is left to root alone; otherwise `name` loses its permissions. Returns "" or why that
/// cannot be done here, for the test to be skipped.
std::string deny_reading(const ScratchDir& dir, std::string_view name);

/// Runs the built tarnwick as run_tarnwick does, as the user of deny_reading: as root, as
/// user 65534.
Ran run_tarnwick_denied(const std::string& dir, const std::vector<std::string>& arguments);

#ifdef _WIN32
/// The system's words for the Win32 error `error` as a diagnostic gives them: the message
/// without its line end and final stop, in the OEM code page of the rest of the line. They
/// differ between Windows and wine, and between languages, so they are asked of the system.
std::string system_words(unsigned long error);
#endif

/// `text` as standard error holds it: its lines end in CR LF on Windows, in LF elsewhere.
std::string on_standard_error(std::string text);

/// `text` with every stamp "MM-DD-YYYY HH:MM:SS: " replaced by "<stamp>".
std::string mask_stamps(std::string_view text);

/// True when `text` begins with a stamp "MM-DD-YYYY HH:MM:SS: ".
bool starts_with_stamp(std::string_view text);

/// Polls `done` every 20 ms until it holds or `seconds` have passed; false then.
bool eventually(const std::function<bool()>& done, int seconds = 5);

/// `line` as screen tests compare rows: stamps masked (also one that ends the row) and
/// trailing spaces cut.
std::string comparable_row(std::string line);

/// The lines of `text`, each ended by a line feed or the text's end, as comparable_row
/// makes them.
std::vector<std::string> comparable_rows(std::string_view text);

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

// The small boards. -------------------------------------------------------------------

/// An activity log that holds one earlier section, of ACT.LOG.
extern const std::string kEarlier;

/// A small board: one area a/ (FOO.ZIP and BAR.ZIP; the configuration names it
/// `area_lines` times), uploads in up/ (FOO.ARJ, a duplicate of FOO, and NEW.ZIP), a
/// board log that mentions FOO.ARJ, an index dupes.idx of FOO.ZIP from an earlier run and
/// the activity log act.log holding kEarlier.
void write_small_board(const ScratchDir& dir, int area_lines = 1);

/// The configuration of the board the run and check tests build: areas games\ and
/// utils\, uploads in upload\, the index dupes.idx, the activity log tarnwick.log and the
/// board log board.log.
extern const std::vector<std::string> kBoardSettings;

/// What a run on that board adds to TARNWICK.LOG, stamps masked: the Begin line, `lines`
/// stamped, and when `ended` the End line and the empty line that closes the section.
std::string board_section(const std::vector<std::string>& lines, bool ended = true);

/// Standard output of that run, stamps masked: the banner, the logging header and the
/// screen copy of the section, which leaves out its closing empty line.
std::string board_out(const std::vector<std::string>& lines, bool ended = true);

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

/// The prompt after the report when the run has a keyboard.
inline constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

// The screen. ---------------------------------------------------------------------------

/// A display whose stream keeps its bytes in `pending`, as a run on redirected output
/// would write them.
Display stream_display();

/// A board with two uploads that are both listed, and a board log of `log_lines` lines
/// that mention them, long enough to reach past column 60, some past column 80.
void write_screen_board(const ScratchDir& dir, int log_lines);

/// A configuration that names no activity log: the run ends with the untrapped-failure
/// report, and where it has a keyboard with the key prompt.
void write_prompt_board(const ScratchDir& dir);

/// The console model of a run with `arguments` in `dir`, made in this process with no
/// output, as on a terminal with a keyboard; the key prompt returns at once, since the run
/// reads its key from the null device.
Console model_run(const ScratchDir& dir, const std::vector<std::string>& arguments);

/// Rows 1 to `rows` of `model` as a terminal of `rows` x `columns` shows them, each as
/// comparable_row makes it: the part of the 80x25 that fits, in the glyphs of code page 437.
std::vector<std::string> model_rows(const Console& model, int rows, int columns);

}  // namespace tarnwick::testing

// Text files: the table of open files addressed by handles 1 to 255, opening in three
// modes, reading by the line rules, writing with CR LF line ends, and closing.
//
// Line rules: a carriage return ends a line, and a line feed right after it belongs to that
// line end; any other line feed ends a line too, so CR LF, LF and CR each end one line,
// whatever mixture a file holds. A byte 0 is dropped; the end-of-file mark (code 26) ends
// the readable data.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/platform.h"
#include "io/run_error.h"

namespace tarnwick {

/// Names one open file: 1 to 255.
using FileHandle = int;
inline constexpr FileHandle kMaxHandle = 255;

/// One entry of the table of open files.
struct OpenFile {
  OpenMode mode = OpenMode::reading;
  PlatformFile platform;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;     // bytes the buffer holds at most
  std::size_t fill = 0;         // bytes held in the buffer
  std::size_t pos = 0;          // next byte to take (reading)
  bool data_exhausted = false;  // the platform has no more bytes (reading)
  bool end_state = false;       // nothing more is read until a rewind
  std::string replaced;         // opened to replace: the path it takes the place of
  std::string path;             // where the file is on disk
  std::string name;             // the file as the run names it
  FileRole role{};              // what it is to the run, for diagnostics
  long lines_read = 0;          // lines read since the open or the last rewind
};

/// Folders that drive letters stand for: [0] for A: to [25] for Z:; empty for a letter
/// that maps nowhere.
using DriveMap = std::array<std::string, 26>;

/// The table of open files, keyed by handle.
struct OpenFiles {
  std::array<std::unique_ptr<OpenFile>, kMaxHandle + 1> slots;
  DriveMap drives;                            ///< applied to every name before it is looked up
  const InjectionPlan* injections = nullptr;  ///< injections a test has armed; none in the program
  /// How long opening for appending waits for another run to give back the file's lock.
  std::chrono::milliseconds lock_wait = kAppendLockWait;
};

/// The first thing on the way to `name` that does not exist: the drive or network share it
/// begins with, or a folder after that, as a path on disk.
MissingPlace missing_place(const OpenFiles& files, std::string_view name);

/// True when `name` names a folder.
bool folder_exists(const OpenFiles& files, std::string_view name);

/// `name` with a leading mapped drive ("C:\BBS\" or "C:BBS\") put below its folder;
/// any other name as it is.
std::string map_drive(const DriveMap& drives, std::string_view name);

/// True when `name` names a regular file (not a folder, a device or a symbolic link).
bool plain_file_exists(const OpenFiles& files, std::string_view name);

/// Moves the file `from` to `to`, both mapped and resolved as every name is but not held
/// to the naming rules, without ever replacing what stands at `to`; false, moving nothing,
/// when something does. Across file systems the file is copied, flushed to disk, and only
/// then removed. Raises the refusal (Path not found for a missing folder of `to`,
/// Path/File access error, Disk full, ...) with both files named, `from` as `role`;
/// `from` then stays.
bool move_file(OpenFiles& files, std::string_view from, std::string_view to, FileRole role);

/// Bytes each open file buffers.
inline constexpr std::size_t kFileBufferSize = 64 * 1024;

/// Bytes a file read by for_each_found_line or for_each_line_view buffers.
inline constexpr std::size_t kBlockBufferSize = 256 * 1024;

/// True when `name` names something that exists and is not a folder, whether or not it may
/// be read (open_file then says why not). Raises nothing.
bool file_exists(const OpenFiles& files, std::string_view name);

/// The lowest handle that no open file uses; 0 when all 255 are in use.
FileHandle free_handle(const OpenFiles& files);

/// True when `handle` names an open file.
bool is_open(const OpenFiles& files, FileHandle handle);

/// Opens `name` under `handle`. Reading passes over a byte-order mark at the start of a
/// regular file and refuses a device (Path/File access error). Appending holds the file's
/// lock until it is closed, waiting up to `files.lock_wait` for another run to give it back
/// (then Permission denied), and starts the new text on a line of its own. Raises Bad file
/// name or number, Bad file name, File already open, or the platform's refusal (File not
/// found, Path not found, Too many files, Permission denied, Path/File access error, Out of
/// memory); throws Interrupted when an interrupt ends the wait. Every failure raised for
/// the file carries `role`, what the file is to the run.
void open_file(OpenFiles& files, std::string_view name, FileHandle handle, OpenMode mode,
               FileRole role = FileRole::none);

/// Opens `name` under `handle` to be written anew, as open_file for writing does, with the
/// same checks and failures; but where `name` is a plain file or nothing, the text goes to
/// a new file beside it, which takes its place only at commit_file, and such files that
/// runs no longer running left there are removed first. Where that cannot be (a device, a
/// FIFO, a link, a folder that takes no new file) it is written in place.
void open_replacing(OpenFiles& files, std::string_view name, FileHandle handle,
                    FileRole role = FileRole::none);

/// Closes a file opened with open_replacing, once its text is on the disk, and puts it in
/// the place of the file it replaces. Raises as close_file, and the failure of the syncing
/// or the renaming; the old file then stays.
void commit_file(OpenFiles& files, FileHandle handle);

/// Reads the next line into `line`, without its line end. Raises Input past end of file
/// when none is left, Illegal function call for a line over the text limit, Bad file name
/// or number, and a read error (Permission denied, Path/File access error).
void read_line(OpenFiles& files, FileHandle handle, std::string& line);

/// The next line, without its line end. Raises as the form above.
std::string read_line(OpenFiles& files, FileHandle handle);

/// True when no further line can be read. Raises Bad file name or number, Bad file mode,
/// and a read error.
bool at_end(OpenFiles& files, FileHandle handle);

/// Back to the first byte of the text (past a byte-order mark), end state cleared. Raises
/// Bad file name or number, or Path/File access error where the file cannot seek.
void rewind(OpenFiles& files, FileHandle handle);

/// Writes `text` with no line end. Raises Bad file name or number, Bad file mode, Disk
/// full (the file is then closed), and a write error.
void write_text(OpenFiles& files, FileHandle handle, std::string_view text);

/// Writes `text` and a carriage return and line feed. Raises as write_text.
void write_line(OpenFiles& files, FileHandle handle, std::string_view text);

/// Writes out what is buffered and closes; nothing for a handle not in use. A file opened
/// with open_replacing and not committed is removed, and the file it was to replace stays. Raises
/// Disk full or a write error; the file is closed and its handle free even then.
void close_file(OpenFiles& files, FileHandle handle);

/// Closes every open file; raises the first failure after all are closed.
void close_all(OpenFiles& files);

/// Calls `handle_line` for every line of an open file, testing for the end before each
/// read, so a file that holds no line gives none.
template <typename HandleLine>
void for_each_line(OpenFiles& files, FileHandle handle, HandleLine&& handle_line) {
  std::string line;
  while (!at_end(files, handle)) {
    read_line(files, handle, line);
    handle_line(line);
  }
}

/// The bytes read ahead of the next line, a block read first when none are (as at_end
/// reads): a sample of the text to come, valid until the next read. Empty at the end.
/// Raises as at_end.
std::string_view text_ahead(OpenFiles& files, FileHandle handle);

/// Finds, in the `size` bytes at `data` (lines of text, each with or without its line end,
/// holding no byte 0 and no end-of-file mark), the first place at or after `from` that may
/// lie in a line the caller wants, or `size` when none may. It must miss no such line. It
/// may be called from several threads at once.
using LineSearch = std::function<std::size_t(const char* data, std::size_t size, std::size_t from)>;

/// Told of one line, as a view that lasts until the call returns.
using LineView = std::function<void(std::string_view line)>;

/// Reads an open file as for_each_line does, in large blocks, and calls `handle_line` for
/// the lines in which `search` finds a place, in file order, each as read_line gives it;
/// the other lines are passed over unseen. Raises what for_each_line raises, at the same
/// line (an over-long line among those passed over included), after handing on the same
/// lines before it.
void for_each_found_line(OpenFiles& files, FileHandle handle, const LineSearch& search,
                         const LineView& handle_line);

/// for_each_line, read in large blocks, with each line given as a view.
void for_each_line_view(OpenFiles& files, FileHandle handle, const LineView& handle_line);

}  // namespace tarnwick

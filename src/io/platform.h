// The platform layer under the text files: how names become paths on disk, how files are
// opened, read, written, closed and replaced, how the system's refusals become failure
// codes, interrupts, and the local clock. The rules are shared (platform.cc), built on the
// primitives of platform_impl.h; those primitives, and the services here that are no more
// than one system call (the path queries, the terminal test, interrupts, the clock), come
// from platform_posix.cc or platform_win32.cc.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/run_error.h"

namespace tarnwick {

/// How a text file is opened.
enum class OpenMode { reading, writing, appending };

/// Opening a file in `mode`, as a failure names what was being done.
FileAction open_action(OpenMode mode);

/// What tells two open files apart on the platform, whatever their names' spelling.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// 52 for an empty name, 64 for a name that breaks the naming rules, else 0.
int check_file_name(std::string_view name);

/// Turns a name as the program forms it into a path on disk: a backslash separates
/// directories, and each part is matched exactly, else without regard to the case of a to z
/// (the first match in byte order). A last part that matches nothing keeps its spelling.
/// Returns 0, or 76 when a directory part does not exist; `path` then holds the parts found
/// and the rest as written, with the system's separators.
int resolve_path(std::string_view name, std::string& path);

/// True when `name` resolves to a folder.
bool platform_folder_exists(std::string_view name);

/// What is missing on the way to a file.
enum class MissingKind {
  none,    ///< nothing: every folder on the way is there
  folder,  ///< a folder after the name's root
  drive,   ///< the drive the name begins with
  share,   ///< the network share the name begins with: its server, or the share itself
};

/// The first thing on the way to a file that does not exist.
struct MissingPlace {
  MissingKind kind = MissingKind::none;
  std::string path;  ///< a folder as the system was asked for it (its separators the system's);
                     ///< a drive ("C:") or a share ("\\SERVER\BBS") as a diagnostic names it
};

/// The first thing missing on the way to the file `name`: the drive or network share it
/// begins with when that cannot be reached, else the first folder after that root that
/// does not exist.
MissingPlace platform_missing_place(std::string_view name);

/// True when `name` resolves to something that exists and is not a folder, whether or not
/// it may be read; also when the system refuses to tell.
bool platform_file_exists(std::string_view name);

/// The identity of the file at `path`; false when there is none.
bool platform_identity(const std::string& path, FileIdentity& id);

/// What the platform can be made to do to one file, so that tests reach the refusals a
/// healthy machine seldom gives. The program itself never arms one.
enum class InjectionKind {
  refuse_open,   ///< the open fails as if the platform had reported `error`
  vanish,        ///< the file is removed right before it is opened
  fail_read,     ///< reads deliver the first `after` bytes, then fail with `error`
  fail_write,    ///< writes take `after` bytes in all, then fail with `error`
  fail_close,    ///< closing fails with `error` (the file is closed all the same)
  short_reads,   ///< once `after` bytes are read, each read delivers at most the next of
                 ///< `chunks` bytes, in turn
  fail_sync,     ///< waiting for the written data to reach the disk fails with `error`
  other_device,  ///< a move of the file finds its destination on another file system
};

/// One injection, played on every file whose path on disk ends with the path part `file`.
struct Injection {
  InjectionKind kind = InjectionKind::fail_read;
  std::string file;
  std::uint64_t after = 0;
  int error = 0;                    ///< an errno value
  std::vector<std::size_t> chunks;  ///< short_reads: read sizes, used in a cycle
};

/// The injections a test has armed; every one that matches a file is played on it, each at
/// its own step (so a write and then the close may both fail).
struct InjectionPlan {
  std::vector<Injection> injections;
};

/// A refusal that is the program's own rule, not the system's.
enum class OwnRefusal {
  none,
  device,  ///< a device named as a file to read
  locked,  ///< another open kept the lock of a file to append to for the whole wait
};

/// How long opening a file for appending waits, at most, for another open (another run)
/// to give back the file's lock.
inline constexpr std::chrono::milliseconds kAppendLockWait{60000};

/// How long replacing a file waits, at most, for the other opens of it (the checks that
/// read it) to end, where the system cannot replace a file that is open.
inline constexpr std::chrono::milliseconds kReplaceWait{60000};

/// An open platform file.
struct PlatformFile {
  std::intptr_t handle = -1;  ///< the descriptor (POSIX) or the HANDLE (Windows)
  FileIdentity id;
  bool locked = false;      ///< holds the file's lock (appending) until it is closed
  bool unended = false;     ///< appending: the text before the end ends in neither CR nor LF
  std::uint64_t start = 0;  ///< reading: where the text begins, past a byte-order mark
  std::vector<Injection> injections;  ///< the read, write and close failures injected for it
  std::uint64_t moved = 0;            ///< bytes read or written since the open or the last rewind
  std::size_t reads = 0;              ///< reads made so far
  int system_error = 0;  ///< the system's error number of the last refusal: errno, or GetLastError
  OwnRefusal own_refusal = OwnRefusal::none;  ///< the last refusal, when it was the program's
};

/// Opens `path` in `mode`, playing the injections of `injections` that match it. Reading:
/// a device is refused (Path/File access error), and a regular file's text begins past a
/// UTF-8 byte-order mark. Writing: created or emptied. Appending: created when missing;
/// every write goes to the end; a regular file's lock is taken first, waiting up to
/// `lock_wait` for another holder (then Permission denied), and only then is the file cut
/// at an end-of-file mark in its last 128 bytes. Returns 0 or a failure code; throws
/// Interrupted when an interrupt comes during the wait.
int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections = nullptr,
                  std::chrono::milliseconds lock_wait = kAppendLockWait);

/// Reads up to n bytes. Returns the count (0 at the end of the data) or -code on a failure.
long platform_read(PlatformFile& file, char* buffer, std::size_t n);

/// The bytes of text (past a byte-order mark) of an open regular file, which can be read
/// at any place; false for anything else (a pipe, a FIFO, a device) or when the system
/// cannot tell.
bool platform_text_size(const PlatformFile& file, std::uint64_t& size);

/// Reads up to n bytes from `at` bytes into the text (past a byte-order mark), leaving the
/// file's position and its injections alone, so that several threads may read one file at
/// once. Returns the count (0 past the end) or -code on a failure.
long platform_read_at(const PlatformFile& file, char* buffer, std::size_t n, std::uint64_t at);

/// Puts the position at `at` bytes into the text, as if that many had been read since the
/// open. Returns 0 or a failure code.
int platform_seek(PlatformFile& file, std::uint64_t at);

/// Writes all n bytes, retrying short writes. Returns 0 or a failure code (61, 70, 75).
int platform_write(PlatformFile& file, const char* data, std::size_t n);

/// Puts the position back at the first byte. Returns 0 or a failure code.
int platform_rewind(PlatformFile& file);

/// Waits for what was written to the file to reach the disk. Returns 0 or a failure code
/// (61, 75); 0 also where the file cannot be synced (a device, a pipe).
int platform_sync(PlatformFile& file);

/// Gives back the file's lock, when it holds one, and closes it. Returns 0 or a failure
/// code (61, 75).
int platform_close(PlatformFile& file);

/// Renames `from` over `to`, replacing a file `to` in one step, then waits for the folder
/// of `to` to reach the disk. Where `to` is open elsewhere and the system refuses to
/// replace it so, the rename is tried again for up to kReplaceWait. Returns 0 or a failure code (53
/// when `from` is missing, 70, 75, 76, 61, 64), and then, where `system_error` is given, the
/// system's error number.
int platform_replace(const std::string& from, const std::string& to, int* system_error = nullptr);

/// Moves the file `from` to `to` without ever replacing what stands at `to`: a rename, or
/// where `to` lies on another file system a copy that is flushed to disk before `from` is
/// removed (a copy not made whole is removed again, and `from` stays). Injections are
/// matched against `from` for its reading and against `to` for the copy. Returns 0,
/// File already exists when something stands at `to` (nothing is moved), or a failure
/// code, and then, where `system_error` is given, the system's error number.
int platform_move(const std::string& from, const std::string& to,
                  const InjectionPlan* injections = nullptr, int* system_error = nullptr);

/// Writes up to n bytes to standard output (fd 1) or standard error (fd 2) exactly as they
/// are, with no text-mode translation. Returns the count taken (at least 1), 0 when an
/// interrupt cut a blocked write short, or -1 when the output refuses more.
long write_standard(int fd, const char* data, std::size_t n);

/// True when standard output `fd` takes at least a little more without waiting (on
/// Windows, which cannot tell for a pipe: false for a pipe, true otherwise).
bool takes_output_now(int fd);

/// What stands at a path, for replacing a file whole.
enum class PathKind {
  absent,      ///< nothing
  plain_file,  ///< a regular file, not reached through a symbolic link
  other,       ///< a device, a FIFO, a symbolic link, a folder
};

/// What stands at `path`.
PathKind platform_path_kind(const std::string& path);

/// 0 when the file at `path` could be opened for writing (nothing is created, emptied or
/// changed), else the failure code that opening it for writing would give, and then, where
/// `system_error` is given, the system's error number.
int platform_probe_write(const std::string& path, int* system_error = nullptr);

/// A name beside `path` for a new file that this run alone writes: it carries the number
/// of this process.
std::string platform_sibling_name(const std::string& path);

/// Removes the files beside `path` named as platform_sibling_name names them for a process
/// that is no longer running: what a run that was killed while writing left behind. A
/// file of a process that is running, or may be, stays.
void platform_remove_stale_siblings(const std::string& path);

/// Creates the file `path`, which must not exist yet, and opens it for writing, with the
/// permissions of the file `like` when there is one. Injections are matched against
/// `like`, the file the new one is to replace. Returns 0 or a failure code.
int platform_create_new(const std::string& path, const std::string& like, PlatformFile& file,
                        const InjectionPlan* injections = nullptr);

/// Removes the file at `path`; nothing when there is none.
void platform_remove(const std::string& path);

/// The processors this run may use: those its affinity allows, where the system tells.
unsigned platform_processors();

/// The process's arguments after the program's name, one by one: as `argv` holds them on
/// POSIX; on Windows taken from the wide command line into the OEM code page, in which
/// names reach the system, so that a name keeps every character the page holds.
std::vector<std::string> process_arguments(int argc, char** argv);

/// True when the descriptor is a terminal.
bool is_terminal(int fd);

/// Thrown once SIGINT, SIGTERM or SIGHUP has arrived; the top of the run closes every file
/// and the process then ends by that same signal.
struct Interrupted {
  int signal = 0;
};

/// From now on SIGINT, SIGTERM and SIGHUP only record their arrival (safe in a handler);
/// blocking calls are not restarted, so a wait ends promptly; a write to a pipe that no one
/// reads fails with an error rather than ending the process.
void catch_interrupts();

/// Throws Interrupted when one of those signals has arrived.
void check_interrupt();

/// The signal that has arrived, or 0; raises nothing.
int pending_interrupt();

/// Ends the process by `signal`, its default action restored.
[[noreturn]] void die_by_signal(int signal);

/// A reading of the local clock, to the hundredth of a second.
struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

/// The local date and time now.
ClockReading read_local_clock();

}  // namespace tarnwick

// The seam of the platform layer. platform.cc holds the rules every system shares and
// builds the services of platform.h from the primitives declared here; platform_posix.cc
// and platform_win32.cc each give these primitives, and nothing else, for their system.
// Only the platform layer's own files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/platform.h"
#include "io/run_error.h"
#include "io/text.h"

namespace tarnwick::platform_detail {

/// A descriptor (POSIX) or a HANDLE (Windows).
using Handle = std::intptr_t;

/// The separator placed between the parts of a resolved path.
extern const char kPathSeparator;

/// True when the system matches names without regard to case (Windows).
extern const bool kCaseBlindNames;

/// True for either separator a name may use.
inline bool is_separator(char c) {
  return c == '/' || c == '\\';
}

/// True when a and b are the same path text as the system compares names: either separator
/// the same, and on a system blind to case, a to z in any case.
bool same_path_text(std::string_view a, std::string_view b);

/// The errno value that stands for the system's error number `system_error`: itself on
/// POSIX (a quota counted as the full disk it is to the program), the Win32 error's
/// counterpart on Windows. Every failure code is chosen from this value.
int errno_of(int system_error);

/// The system's error number that stands for the errno value `err`, as an injection
/// reports it: itself on POSIX, the Win32 error of that meaning on Windows.
int system_error_of(int err);

/// The failure code of `action` refused with the system's error number `system_error`.
int failure_code(FileAction action, int system_error);

// Names.

/// The root a name begins with.
struct NameRoot {
  std::size_t length = 0;    ///< leading bytes kept as written (a drive, a share, the root
                             ///< directory); the parts after them are resolved one by one
  std::size_t verbatim = 0;  ///< leading bytes of a prefix that hands the rest to the file
                             ///< system untouched (\\?\), which the naming rules pass over
  MissingKind kind = MissingKind::none;  ///< drive or share: a root that may be missing itself
  std::string probe;  ///< a drive or a share: the path that exists when it can be reached
  std::string shown;  ///< a drive or a share: how a diagnostic names it ("C:", "\\SERVER\BBS")
};

/// The root of `name`.
NameRoot name_root(std::string_view name);

/// What stands at a path, as far as the system tells.
enum class EntryKind {
  absent,  ///< nothing, or a folder on its way that is missing or not a folder
  folder,
  other,    ///< a file, a device, a FIFO: anything but a folder
  refused,  ///< the system refuses to tell (a folder on the way may not be searched)
};

/// What stands at `path` ("" is the current directory), a symbolic link followed.
EntryKind entry_kind(const std::string& path);

/// The names of the entries of the folder `dir` ("" is the current directory); false
/// when it cannot be listed.
bool list_folder(const std::string& dir, std::vector<std::string>& names);

/// The entry of `dir` that equals `part` without regard to a-z case, first in byte order;
/// false when there is none.
bool find_folded(const std::string& dir, std::string_view part, std::string& found);

// Handles. Each primitive returns false on a refusal, with the system's error number in
// `error`, and makes one attempt: an interrupted call is reported as such (EINTR).

/// What a handle is opened for.
enum class Access {
  read,         ///< reading; the file must exist
  probe_write,  ///< writing; the file must exist, and nothing in it is changed
  write,        ///< writing; created when missing, emptied when not
  append,       ///< reading, and writing that always goes to the end (O_APPEND,
                ///< FILE_APPEND_DATA); created when missing, kept as it is
};

/// Opens `path` for `access`, never as the controlling terminal.
bool open_handle(const std::string& path, Access access, Handle& handle, int& error);

/// Creates `path`, which must not exist, for writing, with the permissions (POSIX) or the
/// attributes (Windows) of the file `like` when there is one.
bool create_handle(const std::string& path, const std::string& like, Handle& handle, int& error);

/// What an open handle reaches.
enum class HandleKind { regular, folder, device, other };

/// What the system tells of an open handle.
struct HandleInfo {
  HandleKind kind = HandleKind::other;
  FileIdentity id;
  std::uint64_t size = 0;  ///< for a regular file
};

/// What `handle` reaches.
bool handle_info(Handle handle, HandleInfo& info, int& error);

/// Reads up to n bytes into `buffer`; `got` is 0 at the end of the data (a pipe whose
/// writer has gone included).
bool read_handle(Handle handle, char* buffer, std::size_t n, std::size_t& got, int& error);

/// Reads up to n bytes from `at` bytes into the file, whatever the position; `got` is 0
/// past the end. Several threads may read one handle so at once.
bool read_handle_at(Handle handle, char* buffer, std::size_t n, std::uint64_t at, std::size_t& got,
                    int& error);

/// How a write that has to wait (on a pipe whose reader is slow) meets an interrupt.
enum class WriteWait {
  whole,  ///< it waits on: what it has passed on is known only once it has returned
  cut,    ///< the interrupt may end it, with EINTR; on Windows its bytes that went before
          ///< are then not told, so such a write is never made again
};

/// Writes up to n bytes; `put` is how many were taken, also when the write is refused.
bool write_handle(Handle handle, const char* data, std::size_t n, std::size_t& put, int& error,
                  WriteWait wait = WriteWait::whole);

/// Sets the position to `at` bytes from the start.
bool seek_handle(Handle handle, std::uint64_t at, int& error);

/// Cuts the file at `size` bytes, also through a handle opened for appending; the
/// position is left undefined.
bool truncate_handle(Handle handle, std::uint64_t size, int& error);

/// Takes the exclusive lock of the file of `handle` when no other open of it holds it, in
/// this process or another; refused with the system's would-block error (EWOULDBLOCK,
/// ERROR_LOCK_VIOLATION) when one does. Only opens that take the lock are kept out.
bool try_lock_handle(Handle handle, int& error);

/// Gives back the lock taken with try_lock_handle.
void unlock_handle(Handle handle);

/// Waits for the file's written data to reach the disk (fsync, FlushFileBuffers).
bool sync_handle(Handle handle, int& error);

/// Closes `handle`; it is closed even when the system reports a refusal.
bool close_handle(Handle handle, int& error);

/// The handle of standard output (1), standard error (2) or another descriptor.
Handle standard_stream(int fd);

/// Writes `text`, bytes in the OEM code page, to `fd` as characters when it is a console
/// that takes them so (on Windows, in UTF-16), and sets `whole` when it took all of them.
/// False, with nothing written, when `fd` is no such console.
bool write_console_text(int fd, std::string_view text, bool& whole);

// Paths.

/// Renames `from` over `to`, replacing a file `to` in one step.
bool rename_path(const std::string& from, const std::string& to, int& error);

/// True when the file `path` is open elsewhere in a way that keeps a rename from replacing
/// it: never on POSIX; on Windows, when another handle has it open.
bool open_elsewhere(const std::string& path);

/// Renames `from` to `to` where nothing stands at `to`; refused with the system's
/// already-exists error (EEXIST, ERROR_ALREADY_EXISTS) where something does, and with its
/// cross-device error (EXDEV, ERROR_NOT_SAME_DEVICE) where `to` is on another file system.
bool rename_new(const std::string& from, const std::string& to, int& error);

/// Removes the file `path`.
bool remove_file(const std::string& path, int& error);

/// Waits for the entries of the folder `dir` ("" is the current directory), a rename in
/// it among them, to reach the disk, where the system keeps them apart from the files
/// (POSIX); nothing on Windows, whose rename is written through with the file.
void sync_folder(const std::string& dir);

/// The number of this process, unique among those running.
unsigned long process_id();

/// False when no process of number `id` is running; true when one is, or may be.
bool process_running(unsigned long id);

/// Sleeps for about `ms` milliseconds; on POSIX less when a signal arrives meanwhile.
void pause_briefly(unsigned ms);

}  // namespace tarnwick::platform_detail

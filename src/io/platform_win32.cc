// The Win32 primitives of the platform layer: handles, their locks and flushes, names in
// the OEM code page, the one table that turns Win32 errors into errno values, processes,
// interrupts from the console's control events, the terminal test and the clock.
//
// Names arrive as the bytes a DOS board's listings and configuration hold, code page 437
// on such a machine, so they reach UTF-16 through the OEM code page, never the ANSI one.
// Windows matches names without regard to case itself, so a path is the name as written.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "io/platform.h"
#include "io/platform_impl.h"
#include "io/platform_win32.h"

namespace tarnwick {
namespace {

// The interrupt key (Ctrl+C or Ctrl+Break) and the console going away (closed, logoff,
// shutdown), numbered as the signals that stand for them on POSIX systems, so an
// interrupted run ends with the same exit status on both.
constexpr int kInterruptKey = 2;       // SIGINT
constexpr int kConsoleClosed = 1;      // SIGHUP
constexpr DWORD kCloseGraceMs = 4500;  // the system ends the process after about 5 s

volatile LONG g_interrupt = 0;
// The thread that runs the program, whose blocking calls an interrupt cancels: Windows has
// no EINTR, so the control handler's thread ends the wait instead.
HANDLE g_main_thread = nullptr;
// The main thread's reads, and its writes that an interrupt may cut, counted as they start
// and as they return: odd while one is under way.
volatile LONG g_calls = 0;

// Beyond this length a path needs the \\?\ form; a directory's limit is 12 below MAX_PATH.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

// Ends the main thread's counted read or write under way, if there is one. A cancel that
// comes before the call has reached the system finds nothing to cancel, so it is made
// again until the call has returned. A call counted after this looked finds the interrupt
// recorded and does not wait (may_wait_after_interrupt).
void cancel_call_under_way() {
  if (g_main_thread == nullptr) return;
  const LONG call = InterlockedCompareExchange(&g_calls, 0, 0);
  if ((call & 1) == 0) return;
  while (InterlockedCompareExchange(&g_calls, 0, 0) == call) {
    CancelSynchronousIo(g_main_thread);
    Sleep(1);
  }
}

// One read or write of the main thread that an interrupt may end, counted for
// cancel_call_under_way.
struct CountedCall {
  CountedCall() { InterlockedIncrement(&g_calls); }
  ~CountedCall() { InterlockedIncrement(&g_calls); }
  CountedCall(const CountedCall&) = delete;
  CountedCall& operator=(const CountedCall&) = delete;
};

// True, once a counted call has begun, when it is not to be made: an interrupt recorded
// before the count found no call to cancel, and on `h`, a pipe or a device rather than a
// file on disk, the call could wait for ever.
bool may_wait_after_interrupt(HANDLE h) {
  return InterlockedCompareExchange(&g_interrupt, 0, 0) != 0 && GetFileType(h) != FILE_TYPE_DISK;
}

}  // namespace

BOOL WINAPI on_console_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedCompareExchange(&g_interrupt, kInterruptKey, 0);
      cancel_call_under_way();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends as soon as this returns; holding on gives the run the time to end
      // at a line's end and close its files. die_by_signal ends the process meanwhile.
      InterlockedCompareExchange(&g_interrupt, kConsoleClosed, 0);
      cancel_call_under_way();
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

namespace {

std::wstring widen(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, bytes.data(), n, nullptr, nullptr);
  return bytes;
}

// The name as the system is given it: a long path in its \\?\ form, which takes neither
// relative parts nor forward slashes, so it is made absolute first.
std::wstring system_path(const std::string& path) {
  std::wstring wide = widen(path.empty() ? std::string(".") : path);
  if (wide.size() < kPlainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

// Not in every SDK's headers: what a directory handle refuses.
constexpr DWORD kErrorDirectoryNotSupported = 336;

// Each Win32 error the program tells apart, beside the errno value a POSIX system gives for
// the same refusal, so that one table of failure codes serves both systems. Read forwards
// for the system's refusals; read backwards (the first row of an errno value) to report an
// injected errno value in the system's own terms.
constexpr struct {
  DWORD win32;
  int err;
} kErrnoOfWin32[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    // A folder on the path, its drive or its share is not there. A POSIX system finds a
    // missing folder as the path is resolved, before anything is opened, and so gives Path
    // not found in every mode; ENOTDIR is the errno value of that code.
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_INVALID_DRIVE, ENOTDIR},
    {ERROR_BAD_NETPATH, ENOTDIR},
    {ERROR_BAD_NET_NAME, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_NETWORK_ACCESS_DENIED, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_WRITE_PROTECT, EROFS},
    {kErrorDirectoryNotSupported, EISDIR},
    {ERROR_SHARING_VIOLATION, ETXTBSY},
    {ERROR_LOCK_VIOLATION, EAGAIN},
    {ERROR_BUSY, EBUSY},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_CANNOT_MAKE, ENOSPC},  // a folder that takes no further entry
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NO_SYSTEM_RESOURCES, ENFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_NOT_READY, EIO},
    {ERROR_BAD_UNIT, ENODEV},
    {ERROR_DEV_NOT_EXIST, ENODEV},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_OPERATION_ABORTED, EINTR},  // a blocking call cancelled by the interrupt
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
};

}  // namespace

namespace platform_detail {

const char kPathSeparator = '\\';
const bool kCaseBlindNames = true;

int errno_of(int system_error) {
  for (const auto& row : kErrnoOfWin32) {
    if (row.win32 == static_cast<DWORD>(system_error)) return row.err;
  }
  return EIO;
}

int system_error_of(int err) {
  for (const auto& row : kErrnoOfWin32) {
    if (row.err == err) return static_cast<int>(row.win32);
  }
  return ERROR_GEN_FAILURE;
}

NameRoot name_root(std::string_view name) {
  NameRoot root;
  const auto drive_at = [&](std::size_t i) {
    return name.size() >= i + 2 && name[i + 1] == ':' &&
           ((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z'));
  };
  // Past `count` parts from `i`, and the separator after them.
  const auto past_parts = [&](std::size_t i, int count) {
    for (; count > 0 && i < name.size(); --count) {
      while (i < name.size() && !is_separator(name[i]))
        ++i;
      if (i < name.size()) ++i;
    }
    return i;
  };
  // What tells that the root of `length` bytes can be reached: itself, as a folder.
  const auto probe = [&](std::size_t length) {
    std::string path(name.substr(0, length));
    std::replace_if(path.begin(), path.end(), is_separator, '\\');
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
  };
  // A drive at `i`: its letter, its colon and the separator after them.
  const auto drive = [&](std::size_t i) {
    root.length = name.size() > i + 2 && is_separator(name[i + 2]) ? i + 3 : i + 2;
    root.kind = MissingKind::drive;
    root.probe = probe(i + 2);
    root.shown = name.substr(i, 2);
  };
  // A share whose server part starts at `i`: the server, the share and the separator after.
  const auto share = [&](std::size_t i) {
    root.length = past_parts(i, 2);
    root.kind = MissingKind::share;
    root.probe = probe(root.length);
    root.shown = "\\\\" + root.probe.substr(i, root.probe.size() - i - 1);
  };
  const bool doubled = name.size() >= 2 && is_separator(name[0]) && is_separator(name[1]);
  if (doubled && name.size() >= 4 && (name[2] == '?' || name[2] == '.') && is_separator(name[3])) {
    // \\?\C:\ or \\?\UNC\server\share\, and the same in the device form \\.\, which
    // is no verbatim name: the naming rules apply to it whole.
    if (name[2] == '?') root.verbatim = 4;
    if (drive_at(4)) {
      drive(4);
    } else if (name.size() >= 8 && same_folded(name.substr(4, 3), "UNC") && is_separator(name[7])) {
      share(8);
    } else {
      root.length = past_parts(4, 1);  // a volume or a device
    }
  } else if (doubled) {
    share(2);
  } else if (drive_at(0)) {
    drive(0);
  } else if (!name.empty() && is_separator(name[0])) {
    root.length = 1;  // the root directory of the current drive
  }
  return root;
}

EntryKind entry_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::other;
  }
  switch (errno_of(static_cast<int>(GetLastError()))) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return EntryKind::absent;
    default:
      return EntryKind::refused;
  }
}

bool list_folder(const std::string& dir, std::vector<std::string>& names) {
  const std::string pattern =
      dir.empty() || is_separator(dir.back()) || dir.back() == ':' ? dir + "*" : dir + "\\*";
  WIN32_FIND_DATAW entry;
  const HANDLE find = FindFirstFileW(system_path(pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names.push_back(narrow(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

bool find_folded(const std::string&, std::string_view, std::string&) {
  // The system already matched the name without regard to case; there is nothing else.
  return false;
}

namespace {

HANDLE handle_of(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool refused(int& error) {
  error = static_cast<int>(GetLastError());
  return false;
}

// Every open shares the file with readers, writers and a rename over it: so a "-M" run can
// replace an index or a listing that another run is reading (FILE_SHARE_DELETE), and the
// next run opens the activity log and waits for its lock instead of being refused.
HANDLE create_file(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(system_path(path).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     flags, nullptr);
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& data) {
  return {data.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow};
}

bool seek_to(HANDLE h, std::uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool open_handle(const std::string& path, Access access, Handle& handle, int& error) {
  DWORD rights = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (access) {
    case Access::read:
      break;
    case Access::probe_write:
      rights = GENERIC_WRITE;
      break;
    case Access::write:
      // Opened and then emptied, rather than created anew: CREATE_ALWAYS refuses a file
      // that is hidden or a system file, which a board's own files often are.
      rights = GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case Access::append:
      // Without FILE_WRITE_DATA, every write goes to the end of the file.
      rights = GENERIC_READ | FILE_APPEND_DATA;
      disposition = OPEN_ALWAYS;
      break;
  }
  const HANDLE h = create_file(path, rights, disposition, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return refused(error);
  if (access == Access::write && GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
    refused(error);
    CloseHandle(h);
    return false;
  }
  handle = reinterpret_cast<Handle>(h);
  return true;
}

bool create_handle(const std::string& path, const std::string& like, Handle& handle, int& error) {
  // The new file takes the attributes of the one it replaces, as POSIX takes its mode; the
  // read-only attribute would keep the run from writing it, so it is left off.
  DWORD attributes = GetFileAttributesW(system_path(like).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
  attributes &= FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  const HANDLE h = create_file(path, GENERIC_WRITE, CREATE_NEW, attributes);
  if (h == INVALID_HANDLE_VALUE) return refused(error);
  handle = reinterpret_cast<Handle>(h);
  return true;
}

bool handle_info(Handle handle, HandleInfo& info, int& error) {
  const HANDLE h = handle_of(handle);
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
      info.kind = HandleKind::regular;
      break;
    case FILE_TYPE_CHAR:
      info.kind = HandleKind::device;
      break;
    default:
      info.kind = HandleKind::other;
      break;
  }
  if (info.kind == HandleKind::regular) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) return refused(error);
    info.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  // A device or a pipe has no identity; no other name reaches it either.
  BY_HANDLE_FILE_INFORMATION data;
  if (GetFileInformationByHandle(h, &data)) {
    info.id = identity_of(data);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) info.kind = HandleKind::folder;
  }
  return true;
}

bool read_handle(Handle handle, char* buffer, std::size_t n, std::size_t& got, int& error) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  const HANDLE h = handle_of(handle);
  const CountedCall counted;
  if (may_wait_after_interrupt(h)) {
    error = ERROR_OPERATION_ABORTED;
    return false;
  }
  DWORD n_read = 0;
  if (ReadFile(h, buffer, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce), &n_read,
               nullptr)) {
    got = n_read;
    return true;
  }
  const DWORD why = GetLastError();
  // A pipe whose writer has gone is at its end, as a POSIX pipe reads 0 then.
  if (why == ERROR_BROKEN_PIPE || why == ERROR_HANDLE_EOF) {
    got = 0;
    return true;
  }
  error = static_cast<int>(why);
  return false;
}

bool read_handle_at(Handle handle, char* buffer, std::size_t n, std::uint64_t at, std::size_t& got,
                    int& error) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(at);
  place.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD n_read = 0;
  if (ReadFile(handle_of(handle), buffer, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce),
               &n_read, &place)) {
    got = n_read;
    return true;
  }
  if (GetLastError() == ERROR_HANDLE_EOF) {
    got = 0;
    return true;
  }
  error = static_cast<int>(GetLastError());
  return false;
}

bool write_handle(Handle handle, const char* data, std::size_t n, std::size_t& put, int& error,
                  WriteWait wait) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  const HANDLE h = handle_of(handle);
  DWORD n_written = 0;
  const auto write = [&] {
    return WriteFile(h, data, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce), &n_written,
                     nullptr) != 0;
  };
  bool written = false;
  if (wait == WriteWait::whole) {
    // Not counted, so never cancelled: a cancelled write tells nothing of the bytes it had
    // passed on already, and writing them again would repeat them.
    written = write();
  } else {
    const CountedCall counted;
    if (may_wait_after_interrupt(h)) {
      SetLastError(ERROR_OPERATION_ABORTED);
    } else {
      written = write();
    }
  }
  put = n_written;
  return written || refused(error);
}

bool seek_handle(Handle handle, std::uint64_t at, int& error) {
  return seek_to(handle_of(handle), at) || refused(error);
}

bool truncate_handle(Handle handle, std::uint64_t size, int& error) {
  // A handle that only appends may not cut: the same file is opened again to write.
  const HANDLE h = ReOpenFile(handle_of(handle), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (h == INVALID_HANDLE_VALUE) return refused(error);
  const bool cut = (seek_to(h, size) && SetEndOfFile(h)) || refused(error);
  CloseHandle(h);
  return cut;
}

namespace {

// The byte that stands for the lock of a whole file: far past any text, so that the lock
// keeps out only other runs that take it. Windows bars a locked range to every other
// handle, even this process's own, so a lock over the text would refuse a board log read
// from the activity log itself.
OVERLAPPED lock_place() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFE;
  place.OffsetHigh = 0x7FFFFFFF;
  return place;
}

}  // namespace

bool try_lock_handle(Handle handle, int& error) {
  OVERLAPPED place = lock_place();
  return LockFileEx(handle_of(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &place) ||
         refused(error);
}

void unlock_handle(Handle handle) {
  OVERLAPPED place = lock_place();
  UnlockFileEx(handle_of(handle), 0, 1, 0, &place);
}

bool sync_handle(Handle handle, int& error) {
  return FlushFileBuffers(handle_of(handle)) || refused(error);
}

bool close_handle(Handle handle, int& error) {
  return CloseHandle(handle_of(handle)) || refused(error);
}

Handle standard_stream(int fd) {
  return reinterpret_cast<Handle>(standard_handle(fd));
}

bool write_console_text(int fd, std::string_view text, bool& whole) {
  const HANDLE h = standard_handle(fd);
  DWORD mode;
  if (!GetConsoleMode(h, &mode)) return false;
  // The console shows characters, whatever its own code page: the text's bytes, in the OEM
  // code page as a board's names and the system's reasons are, go over as UTF-16.
  whole = write_console_wide(h, widen(text));
  return true;
}

bool rename_path(const std::string& from, const std::string& to, int& error) {
  return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) ||
         refused(error);
}

bool open_elsewhere(const std::string& path) {
  // An open that shares nothing fails while any other handle has the file open.
  const HANDLE h = CreateFileW(system_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool rename_new(const std::string& from, const std::string& to, int& error) {
  // Without MOVEFILE_REPLACE_EXISTING nothing is replaced, and without
  // MOVEFILE_COPY_ALLOWED a move to another volume is refused.
  return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), 0) || refused(error);
}

bool remove_file(const std::string& path, int& error) {
  return DeleteFileW(system_path(path).c_str()) || refused(error);
}

void sync_folder(const std::string&) {}

unsigned long process_id() {
  return GetCurrentProcessId();
}

bool process_running(unsigned long id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  // Any refusal but "no such process" (a process of another user) may be a running one.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void pause_briefly(unsigned ms) {
  Sleep(ms);
}

}  // namespace platform_detail

using platform_detail::create_file;

bool platform_identity(const std::string& path, FileIdentity& id) {
  const HANDLE h = create_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION data;
  const bool known = GetFileInformationByHandle(h, &data) != 0;
  if (known) id = platform_detail::identity_of(data);
  CloseHandle(h);
  return known;
}

PathKind platform_path_kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? PathKind::absent
                                                                            : PathKind::other;
  }
  // A reparse point (a symbolic link, a junction) is not replaced as a plain file would be.
  if ((attributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return PathKind::other;
  }
  // Devices (NUL, CON, COM1) may show the attributes of a file; their type tells.
  const HANDLE h = create_file(path, 0, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) return PathKind::other;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_DISK ? PathKind::plain_file : PathKind::other;
}

void platform_remove(const std::string& path) {
  DeleteFileW(system_path(path).c_str());
}

void catch_interrupts() {
  if (g_main_thread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  }
  // A process started in a group of its own, or by a launcher that ignores Ctrl+C, starts
  // with Ctrl+C ignored; the run is to end by it all the same, as it does in a shell.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

int pending_interrupt() {
  return static_cast<int>(g_interrupt);
}

void forget_interrupt() {
  InterlockedExchange(&g_interrupt, 0);
}

void die_by_signal(int signal) {
  // Windows has no death by signal; the status is the one a POSIX shell reports for it.
  ExitProcess(static_cast<UINT>(128 + signal));
}

HANDLE standard_handle(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      // Any other descriptor is the C runtime's, opened by a caller.
      return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
}

bool write_console_wide(HANDLE h, std::wstring_view text) {
  constexpr std::size_t kMostAtOnce = 8192;  // what older consoles take in one write
  for (std::size_t at = 0; at < text.size();) {
    DWORD done = 0;
    const auto n = static_cast<DWORD>(std::min(text.size() - at, kMostAtOnce));
    if (!WriteConsoleW(h, text.data() + at, n, &done, nullptr) || done == 0) return false;
    at += done;
  }
  return true;
}

bool takes_output_now(int fd) {
  // A file or a console takes output; how much room a pipe has cannot be told, so once an
  // interrupt has come nothing more is risked on one.
  return GetFileType(standard_handle(fd)) != FILE_TYPE_PIPE;
}

unsigned platform_processors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
      ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  // The C runtime's argv is in the ANSI code page, which names do not use, and loses what
  // it cannot hold.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool is_terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(standard_handle(fd), &mode) != 0;
}

ClockReading read_local_clock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10};
}

}  // namespace tarnwick

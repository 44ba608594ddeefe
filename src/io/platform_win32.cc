// Win32 file services, names in the OEM code page, interrupts from the console's control
// events, and the clock.
//
// Names arrive as the bytes a DOS board's listings and configuration hold, code page 437
// on such a machine, so they reach UTF-16 through the OEM code page, never the ANSI one.
// Windows matches names without regard to case itself, so a path is the name as written.
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "io/platform.h"
#include "io/platform_impl.h"
#include "io/platform_win32.h"
#include "io/run_error.h"

namespace tarnwick {
namespace {

// The interrupt key (Ctrl+C or Ctrl+Break) and the console going away (closed, logoff,
// shutdown), numbered as the signals that stand for them on POSIX systems, so an
// interrupted run ends with the same exit status on both.
constexpr int kInterruptKey = 2;       // SIGINT
constexpr int kConsoleClosed = 1;      // SIGHUP
constexpr DWORD kCloseGraceMs = 4500;  // the system ends the process after about 5 s

volatile LONG g_interrupt = 0;
// The thread that runs the program, whose blocking read an interrupt cancels: Windows has
// no EINTR, so the control handler's thread ends the wait instead.
HANDLE g_main_thread = nullptr;

constexpr char kEndOfFileMark = 26;
constexpr std::size_t kAppendWindow = 128;
// Beyond this length a path needs the \\?\ form; a directory's limit is 12 below MAX_PATH.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

BOOL WINAPI record_control_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedCompareExchange(&g_interrupt, kInterruptKey, 0);
      if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends as soon as this returns; holding on gives the run the time to end
      // at a line's end and close its files. die_by_signal ends the process meanwhile.
      InterlockedCompareExchange(&g_interrupt, kConsoleClosed, 0);
      if (g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

std::wstring widen(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

}  // namespace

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

// The failure code of a Win32 error. A missing file or folder is told as the POSIX layer
// tells ENOENT: a file not found for reading, its folder not found for writing.
int open_code(DWORD error, OpenMode mode) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return mode == OpenMode::reading ? kFileNotFound : kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return kPathFileAccessError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return kBadFileName;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:
      return mode == OpenMode::reading
                 ? kFileNotFound
                 : (mode == OpenMode::writing ? kTooManyFiles : kPathFileAccessError);
  }
}

// The failure code of a refused read, write, seek or close.
int io_code(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

// The failure code of a refused rename.
int replace_code(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    default:
      return open_code(error, OpenMode::appending);
  }
}

// The Win32 error that stands for an injection's errno value, so that a diagnostic gives
// the system's words for it as it would for a real refusal.
int win32_error_of(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EAGAIN:
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return ERROR_GEN_FAILURE;
  }
}

HANDLE handle_of(const PlatformFile& file) {
  return reinterpret_cast<HANDLE>(file.handle);
}

bool seek_to(HANDLE h, std::int64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = at;
  return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

bool identity_of(HANDLE h, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  id = {info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

// For appending: where new text goes, as platform_posix.cc places it. The first
// end-of-file mark in the last 128 bytes ends the text, and the file is cut there.
int place_for_append(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size_now;
  if (!GetFileSizeEx(h, &size_now)) return io_code(GetLastError());
  std::int64_t size = size_now.QuadPart;
  if (size > 0) {
    const std::int64_t window =
        size < static_cast<std::int64_t>(kAppendWindow) ? size : kAppendWindow;
    char tail[kAppendWindow];
    DWORD got = 0;
    if (!seek_to(h, size - window) ||
        !ReadFile(h, tail, static_cast<DWORD>(window), &got, nullptr)) {
      return io_code(GetLastError());
    }
    if (const void* mark = std::memchr(tail, kEndOfFileMark, got)) {
      size = size - window + (static_cast<const char*>(mark) - tail);
      if (!seek_to(h, size) || !SetEndOfFile(h)) return io_code(GetLastError());
    }
  }
  return seek_to(h, size) ? 0 : kPathFileAccessError;
}

HANDLE open_handle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, flags, nullptr);
}

}  // namespace

namespace platform_detail {

const char kPathSeparator = '\\';
const bool kCaseBlindNames = true;

std::size_t root_length(std::string_view name) {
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
  if (name.size() >= 4 && is_separator(name[0]) && is_separator(name[1]) &&
      (name[2] == '?' || name[2] == '.') && is_separator(name[3])) {
    // \\?\C:\ or \\?\UNC\server\share\ (and the same with \\.\).
    if (drive_at(4)) return name.size() > 6 && is_separator(name[6]) ? 7 : 6;
    return past_parts(4, name.substr(4, 4) == "UNC\\" ? 3 : 1);
  }
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    return past_parts(2, 2);  // a share: its server and share parts
  }
  if (drive_at(0)) return name.size() > 2 && is_separator(name[2]) ? 3 : 2;
  return !name.empty() && is_separator(name[0]) ? 1 : 0;
}

bool entry_exists(const std::string& path) {
  return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool find_folded(const std::string&, std::string_view, std::string&) {
  // The system already matched the name without regard to case; there is nothing else.
  return false;
}

}  // namespace platform_detail

using namespace platform_detail;

bool platform_file_exists(std::string_view name) {
  if (name.empty()) return false;
  std::string path;
  if (resolve_path(name, path) != 0) return false;
  const HANDLE h = open_handle(system_path(path), GENERIC_READ, OPEN_EXISTING, 0);
  if (h == INVALID_HANDLE_VALUE) return false;  // a directory does not open this way
  CloseHandle(h);
  return true;
}

bool platform_identity(const std::string& path, FileIdentity& id) {
  const HANDLE h = open_handle(system_path(path), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known = identity_of(h, id);
  CloseHandle(h);
  return known;
}

int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections) {
  const std::wstring wide = system_path(path);
  const Injection* injection = injection_for(injections, path);
  if (injection != nullptr && injection->kind == InjectionKind::vanish) DeleteFileW(wide.c_str());
  file.system_error = 0;
  if (injection != nullptr && injection->kind == InjectionKind::refuse_open) {
    file.system_error = win32_error_of(injection->error);
    return open_error_code(injection->error, mode);
  }
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::writing) {
    // Opened and then emptied, rather than created anew: CREATE_ALWAYS refuses a file that
    // is hidden or a system file, which a board's own files often are.
    access = GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  } else if (mode == OpenMode::appending) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  }
  const HANDLE h = open_handle(wide, access, disposition, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) {
    file.system_error = static_cast<int>(GetLastError());
    return open_code(GetLastError(), mode);
  }
  const auto fail = [&](int code) {
    file.system_error = static_cast<int>(GetLastError());
    CloseHandle(h);
    return code;
  };
  FileIdentity id;
  if (!identity_of(h, id)) id = {};
  if (mode == OpenMode::writing && GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
    return fail(io_code(GetLastError()));
  }
  if (mode == OpenMode::appending) {
    if (const int code = place_for_append(h); code != 0) return fail(code);
  }
  adopt_file(file, reinterpret_cast<std::intptr_t>(h), id, injection);
  return 0;
}

long platform_read(PlatformFile& file, char* buffer, std::size_t n) {
  int refused = 0;
  n = injected_read_size(file, n, refused);
  if (refused != 0) {
    file.system_error = win32_error_of(file.injection->error);
    return -refused;
  }
  ++file.reads;
  constexpr std::size_t kMostAtOnce = 1u << 30;
  for (;;) {
    DWORD got = 0;
    if (ReadFile(handle_of(file), buffer, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce),
                 &got, nullptr)) {
      file.moved += got;
      return static_cast<long>(got);
    }
    const DWORD error = GetLastError();
    // A pipe whose writer has gone is at its end, as a POSIX pipe reads 0 then.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    if (error != ERROR_OPERATION_ABORTED) {
      file.system_error = static_cast<int>(error);
      return -io_code(error);
    }
    check_interrupt();  // cancelled by an interrupt, as EINTR ends a POSIX read
  }
}

int platform_write(PlatformFile& file, const char* data, std::size_t n) {
  int refused = 0;  // the injection's error, once its bytes are used up
  n = injected_write_room(file, n, refused);
  constexpr std::size_t kMostAtOnce = 1u << 30;
  while (n > 0) {
    DWORD put = 0;
    if (!WriteFile(handle_of(file), data, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce),
                   &put, nullptr)) {
      // A write is never abandoned for an interrupt: the run ends at a line's end instead.
      if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
      file.system_error = static_cast<int>(GetLastError());
      return io_code(GetLastError());
    }
    if (put == 0) {
      file.system_error = ERROR_DISK_FULL;
      return kDiskFull;
    }
    data += put;
    n -= put;
    file.moved += put;
  }
  if (refused == 0) return 0;
  file.system_error = win32_error_of(refused);
  return write_error_code(refused);
}

int platform_rewind(PlatformFile& file) {
  if (!seek_to(handle_of(file), 0)) {
    file.system_error = static_cast<int>(GetLastError());
    return kPathFileAccessError;
  }
  file.moved = 0;
  return 0;
}

int platform_close(PlatformFile& file) {
  const HANDLE h = handle_of(file);
  file.handle = -1;
  if (file.injection && file.injection->kind == InjectionKind::fail_close) {
    CloseHandle(h);
    file.system_error = win32_error_of(file.injection->error);
    return close_error_code(file.injection->error);
  }
  if (CloseHandle(h)) return 0;
  const DWORD error = GetLastError();
  file.system_error = static_cast<int>(error);
  return (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) ? kDiskFull
                                                                       : kPathFileAccessError;
}

int platform_replace(const std::string& from, const std::string& to, int* system_error) {
  if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return 0;
  }
  const DWORD error = GetLastError();
  if (system_error != nullptr) *system_error = static_cast<int>(error);
  return replace_code(error);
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
  const HANDLE h = open_handle(system_path(path), 0, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) return PathKind::other;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_DISK ? PathKind::plain_file : PathKind::other;
}

int platform_probe_write(const std::string& path, int* system_error) {
  const HANDLE h = open_handle(system_path(path), GENERIC_WRITE, OPEN_EXISTING, 0);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (system_error != nullptr) *system_error = static_cast<int>(error);
    return open_code(error, OpenMode::writing);
  }
  CloseHandle(h);
  return 0;
}

std::string platform_sibling_name(const std::string& path) {
  return path + ".tarnwick-" + std::to_string(GetCurrentProcessId()) + ".tmp";
}

int platform_create_new(const std::string& path, const std::string& like, PlatformFile& file,
                        const InjectionPlan* injections) {
  const Injection* injection = injection_for(injections, like);
  file.system_error = 0;
  if (injection != nullptr && injection->kind == InjectionKind::refuse_open) {
    file.system_error = win32_error_of(injection->error);
    return open_error_code(injection->error, OpenMode::writing);
  }
  // The new file takes the attributes of the one it replaces, as POSIX takes its mode; the
  // read-only attribute would keep the run from writing it, so it is left off.
  DWORD attributes = GetFileAttributesW(system_path(like).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = FILE_ATTRIBUTE_NORMAL;
  attributes &= FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  const HANDLE h = open_handle(system_path(path), GENERIC_WRITE, CREATE_NEW, attributes);
  if (h == INVALID_HANDLE_VALUE) {
    file.system_error = static_cast<int>(GetLastError());
    return open_code(GetLastError(), OpenMode::writing);
  }
  FileIdentity id;
  if (!identity_of(h, id)) {
    file.system_error = static_cast<int>(GetLastError());
    CloseHandle(h);
    DeleteFileW(system_path(path).c_str());
    return kPathFileAccessError;
  }
  adopt_file(file, reinterpret_cast<std::intptr_t>(h), id, injection);
  return 0;
}

void platform_remove(const std::string& path) {
  DeleteFileW(system_path(path).c_str());
}

void catch_interrupts() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(record_control_event, TRUE);
}

void check_interrupt() {
  if (const int event = static_cast<int>(g_interrupt); event != 0) throw Interrupted{event};
}

int pending_interrupt() {
  return static_cast<int>(g_interrupt);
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

long write_standard(int fd, const char* data, std::size_t n) {
  // WriteFile on the handle itself: the C runtime's descriptors would turn LF into CR LF.
  constexpr std::size_t kMostAtOnce = 1u << 20;
  for (;;) {
    DWORD put = 0;
    if (WriteFile(standard_handle(fd), data, static_cast<DWORD>(n < kMostAtOnce ? n : kMostAtOnce),
                  &put, nullptr) &&
        put > 0) {
      return static_cast<long>(put);
    }
    // A reader that holds up output is not waited for once an interrupt has come.
    if (GetLastError() != ERROR_OPERATION_ABORTED) return -1;
    if (pending_interrupt() != 0) return 0;
  }
}

bool takes_output_now(int fd) {
  // A file or a console takes output; how much room a pipe has cannot be told, so once an
  // interrupt has come nothing more is risked on one.
  return GetFileType(standard_handle(fd)) != FILE_TYPE_PIPE;
}

bool is_terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(standard_handle(fd), &mode) != 0;
}

ClockReading read_local_clock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  ClockReading r;
  r.year = t.wYear;
  r.month = t.wMonth;
  r.day = t.wDay;
  r.hour = t.wHour;
  r.minute = t.wMinute;
  r.second = t.wSecond;
  r.hundredths = t.wMilliseconds / 10;
  return r;
}

}  // namespace tarnwick

// POSIX file services, name resolution and the clock.
#include "io/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "io/run_error.h"

namespace tarnwick {
namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void record_interrupt(int signal) {
  g_interrupt = signal;
}

constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;
constexpr char kEndOfFileMark = 26;
constexpr std::size_t kAppendWindow = 128;

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The entry of `dir` that equals `part` without regard to a-z case, first in byte order.
bool find_folded(const std::string& dir, std::string_view part, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (!same_folded(name, part)) continue;
    if (!any || name < std::string_view(found)) found.assign(name);
    any = true;
  }
  ::closedir(d);
  return any;
}

int open_error_code(int err, OpenMode mode) {
  switch (err) {
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kPathFileAccessError;
    case EAGAIN:
    case ETXTBSY:
      return kPermissionDenied;
    case ENAMETOOLONG:
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    default:
      break;
  }
  if (mode == OpenMode::reading) return kFileNotFound;
  switch (err) {
    case ENOENT:
      return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return mode == OpenMode::writing ? kTooManyFiles : kPathFileAccessError;
  }
}

int io_error_code(int err) {
  switch (err) {
    case EAGAIN:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

int write_error_code(int err) {
  return (err == ENOSPC || err == EDQUOT || err == EFBIG) ? kDiskFull : io_error_code(err);
}

int close_error_code(int err) {
  return (err == ENOSPC || err == EDQUOT) ? kDiskFull : kPathFileAccessError;
}

// The first injection of `plan` for `path`: its path on disk ends with the injection's path part.
const Injection* injection_for(const InjectionPlan* plan, const std::string& path) {
  if (plan == nullptr) return nullptr;
  for (const Injection& injection : plan->injections) {
    const std::string& part = injection.file;
    if (part.empty() || part.size() > path.size()) continue;
    const std::size_t at = path.size() - part.size();
    if (path.compare(at, part.size(), part) == 0 && (at == 0 || path[at - 1] == '/')) {
      return &injection;
    }
  }
  return nullptr;
}

// For appending: where new text goes. The first end-of-file mark in the last 128 bytes
// marks the end of the text; the file is cut there, so nothing stale follows new text.
int place_for_append(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return kPathFileAccessError;
  off_t size = st.st_size;
  if (S_ISREG(st.st_mode) && size > 0) {
    const off_t window = size < static_cast<off_t>(kAppendWindow) ? size : kAppendWindow;
    char tail[kAppendWindow];
    const ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(window), size - window);
    if (got < 0) return io_error_code(errno);
    const void* mark = std::memchr(tail, kEndOfFileMark, static_cast<std::size_t>(got));
    if (mark != nullptr) {
      size = size - window + (static_cast<const char*>(mark) - tail);
      if (::ftruncate(fd, size) != 0) return io_error_code(errno);
    }
  }
  if (::lseek(fd, S_ISREG(st.st_mode) ? size : 0, SEEK_SET) < 0 && S_ISREG(st.st_mode)) {
    return kPathFileAccessError;
  }
  return 0;
}

}  // namespace

int check_file_name(std::string_view name) {
  if (name.empty()) return kBadFileNameOrNumber;
  if (name.size() > kMaxPath) return kBadFileName;
  std::size_t part = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32) return kBadFileName;
    if (std::strchr("*?\"+,;<=>[]|", c) != nullptr) return kBadFileName;
    if (c == ':') {
      const bool drive =
          i == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
      if (!drive) return kBadFileName;
    }
    if (is_separator(name[i])) {
      part = 0;
    } else if (++part > kMaxComponent) {
      return kBadFileName;
    }
  }
  return 0;
}

int resolve_path(std::string_view name, std::string& path) {
  path.clear();
  if (!name.empty() && is_separator(name[0])) path = "/";
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t j = i;
    while (j < name.size() && !is_separator(name[j]))
      ++j;
    const std::string_view part = name.substr(i, j - i);
    const bool last = j >= name.size();
    if (part.empty()) {
      if (last && !path.empty() && path.back() != '/') path += '/';
      if (last) break;
      i = j + 1;
      continue;
    }
    const std::string dir = path;
    std::string candidate = dir + std::string(part);
    if (!exists(candidate) && part != "." && part != "..") {
      std::string found;
      if (find_folded(dir, part, found)) {
        candidate = dir + found;
      } else if (!last) {
        return kPathNotFound;
      }
    }
    path = candidate;
    if (last) break;
    path += '/';
    i = j + 1;
  }
  return 0;
}

bool platform_file_exists(std::string_view name) {
  if (name.empty()) return false;
  std::string path;
  if (resolve_path(name, path) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return file;
}

bool platform_identity(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections) {
  const Injection* injection = injection_for(injections, path);
  if (injection != nullptr && injection->kind == InjectionKind::vanish) ::unlink(path.c_str());
  if (injection != nullptr && injection->kind == InjectionKind::refuse_open) {
    return open_error_code(injection->error, mode);
  }
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::reading:
      flags |= O_RDONLY;
      break;
    case OpenMode::writing:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::appending:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return open_error_code(errno, mode);
  // Opening without blocking keeps a FIFO from hanging the run; the file itself is then
  // used with ordinary blocking reads and writes.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kPathFileAccessError;
  }
  if (mode == OpenMode::appending) {
    if (const int code = place_for_append(fd); code != 0) {
      ::close(fd);
      return code;
    }
  }
  file.fd = fd;
  file.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  file.injection.reset();
  if (injection != nullptr) file.injection = *injection;
  file.moved = 0;
  file.reads = 0;
  return 0;
}

long platform_read(PlatformFile& file, char* buffer, std::size_t n) {
  if (const std::optional<Injection>& injection = file.injection) {
    if (injection->kind == InjectionKind::fail_read) {
      if (file.moved >= injection->after) return -io_error_code(injection->error);
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, injection->after - file.moved));
    } else if (injection->kind == InjectionKind::short_reads && file.moved >= injection->after &&
               !injection->chunks.empty()) {
      n = std::min(n, std::max<std::size_t>(injection->chunks[file.reads % injection->chunks.size()], 1));
    }
  }
  ++file.reads;
  for (;;) {
    const ssize_t got = ::read(file.fd, buffer, n);
    if (got >= 0) {
      file.moved += static_cast<std::uint64_t>(got);
      return static_cast<long>(got);
    }
    if (errno != EINTR) return -io_error_code(errno);
    check_interrupt();
  }
}

int platform_write(PlatformFile& file, const char* data, std::size_t n) {
  int refused = 0;  // the injection's error, once its bytes are used up
  if (file.injection && file.injection->kind == InjectionKind::fail_write) {
    const std::uint64_t room = file.injection->after - std::min(file.moved, file.injection->after);
    if (n > room) {
      n = static_cast<std::size_t>(room);
      refused = file.injection->error;
    }
  }
  while (n > 0) {
    const ssize_t put = ::write(file.fd, data, n);
    if (put < 0) {
      // A write is never abandoned for an interrupt: the run ends at a line's end instead,
      // so no file is left with half a line or with bytes written twice.
      if (errno == EINTR) continue;
      return write_error_code(errno);
    }
    if (put == 0) return kDiskFull;
    data += put;
    n -= static_cast<std::size_t>(put);
    file.moved += static_cast<std::uint64_t>(put);
  }
  return refused == 0 ? 0 : write_error_code(refused);
}

int platform_rewind(PlatformFile& file) {
  if (::lseek(file.fd, 0, SEEK_SET) < 0) return kPathFileAccessError;
  file.moved = 0;
  return 0;
}

int platform_close(PlatformFile& file) {
  const int fd = file.fd;
  file.fd = -1;
  if (file.injection && file.injection->kind == InjectionKind::fail_close) {
    ::close(fd);
    return close_error_code(file.injection->error);
  }
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return close_error_code(errno);
}

void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = record_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns with EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void check_interrupt() {
  if (g_interrupt != 0) throw Interrupted{static_cast<int>(g_interrupt)};
}

int pending_interrupt() {
  return static_cast<int>(g_interrupt);
}

void die_by_signal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

ClockReading read_local_clock() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  struct tm local;
  const time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = local.tm_sec;
  r.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return r;
}

}  // namespace tarnwick

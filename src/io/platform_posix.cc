// POSIX file services, name resolution on a case-sensitive file system, interrupts by
// signal, and the clock.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "io/platform.h"
#include "io/platform_impl.h"
#include "io/run_error.h"

namespace tarnwick {
namespace platform_detail {

const char kPathSeparator = '/';
const bool kCaseBlindNames = false;

std::size_t root_length(std::string_view name) {
  return !name.empty() && is_separator(name[0]) ? 1 : 0;
}

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
}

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

}  // namespace platform_detail

using namespace platform_detail;

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void record_interrupt(int signal) {
  g_interrupt = signal;
}

constexpr char kEndOfFileMark = 26;
constexpr std::size_t kAppendWindow = 128;

int fd_of(const PlatformFile& file) {
  return static_cast<int>(file.handle);
}

// For appending: where new text goes. The first end-of-file mark in the last 128 bytes
// marks the end of the text; the file is cut there, so nothing stale follows new text.
int place_for_append(int fd, int& err) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return err = errno, kPathFileAccessError;
  off_t size = st.st_size;
  if (S_ISREG(st.st_mode) && size > 0) {
    const off_t window = size < static_cast<off_t>(kAppendWindow) ? size : kAppendWindow;
    char tail[kAppendWindow];
    const ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(window), size - window);
    if (got < 0) return err = errno, io_error_code(errno);
    const void* mark = std::memchr(tail, kEndOfFileMark, static_cast<std::size_t>(got));
    if (mark != nullptr) {
      size = size - window + (static_cast<const char*>(mark) - tail);
      if (::ftruncate(fd, size) != 0) return err = errno, io_error_code(errno);
    }
  }
  if (::lseek(fd, S_ISREG(st.st_mode) ? size : 0, SEEK_SET) < 0 && S_ISREG(st.st_mode)) {
    err = errno;
    return kPathFileAccessError;
  }
  return 0;
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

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
  id = identity_of(st);
  return true;
}

int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections) {
  const Injection* injection = injection_for(injections, path);
  if (injection != nullptr && injection->kind == InjectionKind::vanish) ::unlink(path.c_str());
  file.system_error = 0;
  if (injection != nullptr && injection->kind == InjectionKind::refuse_open) {
    file.system_error = injection->error;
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
  if (fd < 0) {
    file.system_error = errno;
    return open_error_code(errno, mode);
  }
  // Opening without blocking keeps a FIFO from hanging the run; the file itself is then
  // used with ordinary blocking reads and writes.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat st;
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || S_ISDIR(st.st_mode)) {
    file.system_error = stated ? EISDIR : errno;
    ::close(fd);
    return kPathFileAccessError;
  }
  if (mode == OpenMode::appending) {
    if (const int code = place_for_append(fd, file.system_error); code != 0) {
      ::close(fd);
      return code;
    }
  }
  adopt_file(file, fd, identity_of(st), injection);
  return 0;
}

long platform_read(PlatformFile& file, char* buffer, std::size_t n) {
  int refused = 0;
  n = injected_read_size(file, n, refused);
  if (refused != 0) {
    file.system_error = file.injection->error;
    return -refused;
  }
  ++file.reads;
  for (;;) {
    const ssize_t got = ::read(fd_of(file), buffer, n);
    if (got >= 0) {
      file.moved += static_cast<std::uint64_t>(got);
      return static_cast<long>(got);
    }
    if (errno != EINTR) {
      file.system_error = errno;
      return -io_error_code(errno);
    }
    check_interrupt();
  }
}

int platform_write(PlatformFile& file, const char* data, std::size_t n) {
  int refused = 0;  // the injection's error, once its bytes are used up
  n = injected_write_room(file, n, refused);
  while (n > 0) {
    const ssize_t put = ::write(fd_of(file), data, n);
    if (put < 0) {
      // A write is never abandoned for an interrupt: the run ends at a line's end instead,
      // so no file is left with half a line or with bytes written twice.
      if (errno == EINTR) continue;
      file.system_error = errno;
      return write_error_code(errno);
    }
    if (put == 0) {
      file.system_error = ENOSPC;
      return kDiskFull;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
    file.moved += static_cast<std::uint64_t>(put);
  }
  if (refused == 0) return 0;
  file.system_error = refused;
  return write_error_code(refused);
}

int platform_rewind(PlatformFile& file) {
  if (::lseek(fd_of(file), 0, SEEK_SET) < 0) {
    file.system_error = errno;
    return kPathFileAccessError;
  }
  file.moved = 0;
  return 0;
}

int platform_close(PlatformFile& file) {
  const int fd = fd_of(file);
  file.handle = -1;
  if (file.injection && file.injection->kind == InjectionKind::fail_close) {
    ::close(fd);
    file.system_error = file.injection->error;
    return close_error_code(file.injection->error);
  }
  if (::close(fd) == 0 || errno == EINTR) return 0;
  file.system_error = errno;
  return close_error_code(errno);
}

int platform_replace(const std::string& from, const std::string& to, int* system_error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  const int err = errno;
  if (system_error != nullptr) *system_error = err;
  // ENOENT names either end; a missing folder for `to` is told apart as Windows does.
  if (err == ENOENT && entry_exists(from)) return kPathNotFound;
  return replace_error_code(err);
}

PathKind platform_path_kind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::absent : PathKind::other;
  return S_ISREG(st.st_mode) ? PathKind::plain_file : PathKind::other;
}

int platform_probe_write(const std::string& path, int* system_error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (system_error != nullptr) *system_error = errno;
    return open_error_code(errno, OpenMode::writing);
  }
  ::close(fd);
  return 0;
}

std::string platform_sibling_name(const std::string& path) {
  return path + ".tarnwick-" + std::to_string(::getpid()) + ".tmp";
}

int platform_create_new(const std::string& path, const std::string& like, PlatformFile& file,
                        const InjectionPlan* injections) {
  const Injection* injection = injection_for(injections, like);
  file.system_error = 0;
  if (injection != nullptr && injection->kind == InjectionKind::refuse_open) {
    file.system_error = injection->error;
    return open_error_code(injection->error, OpenMode::writing);
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    file.system_error = errno;
    return open_error_code(errno, OpenMode::writing);
  }
  struct stat old;
  if (::stat(like.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);  // a replaced file keeps its permissions
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    file.system_error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return kPathFileAccessError;
  }
  adopt_file(file, fd, identity_of(st), injection);
  return 0;
}

void platform_remove(const std::string& path) {
  ::unlink(path.c_str());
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

long write_standard(int fd, const char* data, std::size_t n) {
  for (;;) {
    const ssize_t put = ::write(fd, data, n);
    if (put > 0) return static_cast<long>(put);
    if (put < 0 && errno == EINTR) {
      if (pending_interrupt() != 0) return 0;
      continue;
    }
    return -1;
  }
}

bool takes_output_now(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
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

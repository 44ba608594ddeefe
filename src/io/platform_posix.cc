// The POSIX primitives of the platform layer: descriptors, their locks and syncs, stat
// queries, directory listing on a case-sensitive file system, processes, signals, the
// terminal test and the clock.
#include <dirent.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "io/platform.h"
#include "io/platform_impl.h"

namespace tarnwick {
namespace platform_detail {

const char kPathSeparator = '/';
const bool kCaseBlindNames = false;

int errno_of(int system_error) {
  return system_error == EDQUOT ? ENOSPC : system_error;
}

int system_error_of(int err) {
  return err;
}

NameRoot name_root(std::string_view name) {
  NameRoot root;
  if (!name.empty() && is_separator(name[0])) root.length = 1;
  // A drive letter that no DRIVE_MAP line maps stays a name of its own here, the folder
  // "C:"; as on DOS, its absence is that of a drive.
  const bool letter = name.size() >= 2 && name[1] == ':' &&
                      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (letter) {
    root.kind = MissingKind::drive;
    root.probe = root.shown = name.substr(0, 2);
  }
  return root;
}

EntryKind entry_kind(const std::string& path) {
  struct stat st;
  if (::stat(path.empty() ? "." : path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? EntryKind::folder : EntryKind::other;
  }
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return EntryKind::absent;
    case EOVERFLOW:  // a file too large for the call to describe
      return EntryKind::other;
    default:
      return EntryKind::refused;
  }
}

namespace {

// Calls `take` with the name of every entry of the folder `dir` but "." and ".."; false
// when it cannot be listed.
template <typename Take>
bool for_each_entry(const std::string& dir, Take take) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") take(name);
  }
  ::closedir(d);
  return true;
}

}  // namespace

bool find_folded(const std::string& dir, std::string_view part, std::string& found) {
  bool any = false;
  for_each_entry(dir, [&](std::string_view name) {
    if (!same_folded(name, part)) return;
    if (!any || name < std::string_view(found)) found.assign(name);
    any = true;
  });
  return any;
}

bool list_folder(const std::string& dir, std::vector<std::string>& names) {
  return for_each_entry(dir, [&](std::string_view name) { names.emplace_back(name); });
}

namespace {

int fd_of(Handle handle) {
  return static_cast<int>(handle);
}

bool refused(int& error) {
  error = errno;
  return false;
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool open_handle(const std::string& path, Access access, Handle& handle, int& error) {
  // Opened without blocking, so that a FIFO cannot hang the run; then used with ordinary
  // blocking reads and writes.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case Access::read:
      flags |= O_RDONLY;
      break;
    case Access::probe_write:
      flags |= O_WRONLY;
      break;
    case Access::write:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Access::append:
      flags |= O_RDWR | O_CREAT | O_APPEND;
      break;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return refused(error);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle = fd;
  return true;
}

bool create_handle(const std::string& path, const std::string& like, Handle& handle, int& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return refused(error);
  struct stat old;
  if (::stat(like.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  handle = fd;
  return true;
}

bool handle_info(Handle handle, HandleInfo& info, int& error) {
  struct stat st;
  if (::fstat(fd_of(handle), &st) != 0) return refused(error);
  if (S_ISREG(st.st_mode)) {
    info.kind = HandleKind::regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = HandleKind::folder;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    info.kind = HandleKind::device;
  } else {
    info.kind = HandleKind::other;
  }
  info.id = identity_of(st);
  info.size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool read_handle(Handle handle, char* buffer, std::size_t n, std::size_t& got, int& error) {
  const ssize_t n_read = ::read(fd_of(handle), buffer, n);
  if (n_read < 0) return refused(error);
  got = static_cast<std::size_t>(n_read);
  return true;
}

bool read_handle_at(Handle handle, char* buffer, std::size_t n, std::uint64_t at, std::size_t& got,
                    int& error) {
  const ssize_t n_read = ::pread(fd_of(handle), buffer, n, static_cast<off_t>(at));
  if (n_read < 0) return refused(error);
  got = static_cast<std::size_t>(n_read);
  return true;
}

bool write_handle(Handle handle, const char* data, std::size_t n, std::size_t& put, int& error,
                  WriteWait) {
  // A signal cuts any write that waits; one that had passed bytes on returns their count.
  const ssize_t n_written = ::write(fd_of(handle), data, n);
  if (n_written < 0) return refused(error);
  put = static_cast<std::size_t>(n_written);
  return true;
}

bool seek_handle(Handle handle, std::uint64_t at, int& error) {
  return ::lseek(fd_of(handle), static_cast<off_t>(at), SEEK_SET) >= 0 || refused(error);
}

bool truncate_handle(Handle handle, std::uint64_t size, int& error) {
  return ::ftruncate(fd_of(handle), static_cast<off_t>(size)) == 0 || refused(error);
}

bool try_lock_handle(Handle handle, int& error) {
  // flock, not fcntl: an fcntl lock belongs to the process and goes with the close of any
  // descriptor of the file, such as the board log's when MAX_LOG names the activity log.
  // A held lock is refused with EWOULDBLOCK, which is EAGAIN.
  return ::flock(fd_of(handle), LOCK_EX | LOCK_NB) == 0 || refused(error);
}

void unlock_handle(Handle handle) {
  ::flock(fd_of(handle), LOCK_UN);
}

bool sync_handle(Handle handle, int& error) {
  return ::fsync(fd_of(handle)) == 0 || refused(error);
}

bool close_handle(Handle handle, int& error) {
  return ::close(fd_of(handle)) == 0 || refused(error);
}

Handle standard_stream(int fd) {
  return fd;
}

bool write_console_text(int, std::string_view, bool&) {
  return false;  // a terminal takes the bytes as they are
}

bool rename_path(const std::string& from, const std::string& to, int& error) {
  return ::rename(from.c_str(), to.c_str()) == 0 || refused(error);
}

bool open_elsewhere(const std::string&) {
  return false;  // a rename replaces a file whoever has it open
}

bool rename_new(const std::string& from, const std::string& to, int& error) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return refused(error);
#endif
  // A file system that cannot rename without replacing: the file takes its second name,
  // which a link refuses where one is taken, and then loses its first.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    error = errno;
    ::unlink(to.c_str());
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return refused(error);
  // Nor a link: the name is tested, then taken by a plain rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    error = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 || refused(error);
}

bool remove_file(const std::string& path, int& error) {
  return ::unlink(path.c_str()) == 0 || refused(error);
}

void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

unsigned long process_id() {
  return static_cast<unsigned long>(::getpid());
}

bool process_running(unsigned long id) {
  // A number no process can have is not known to be free: whatever made that name keeps it.
  if (id == 0 || id > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return true;
  // EPERM: a process of another user.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

void pause_briefly(unsigned ms) {
  const timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

}  // namespace platform_detail

bool platform_identity(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  id = platform_detail::identity_of(st);
  return true;
}

PathKind platform_path_kind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? PathKind::absent : PathKind::other;
  return S_ISREG(st.st_mode) ? PathKind::plain_file : PathKind::other;
}

void platform_remove(const std::string& path) {
  ::unlink(path.c_str());
}

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t g_interrupt = 0;

extern "C" void record_interrupt(int signal) {
  g_interrupt = signal;
}

}  // namespace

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
  // A reader that went away makes a write fail with an error, as on Windows, instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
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

bool takes_output_now(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

unsigned platform_processors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::vector<std::string> process_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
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
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(tv.tv_usec / 10000)};
}

}  // namespace tarnwick

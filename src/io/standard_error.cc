// The system services behind the diagnostics, for POSIX and Windows alike: they are few,
// and kept apart from the platform layer's file services.
#include "io/standard_error.h"

#include "io/platform.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {

std::string system_reason(int system_error) {
  if (system_error == 0) return {};
#if defined(_WIN32)
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
    --n;
  return std::string(text, n);
#else
  return std::strerror(system_error);
#endif
}

int missing_folder_error() {
#if defined(_WIN32)
  return ERROR_PATH_NOT_FOUND;
#else
  return ENOENT;
#endif
}

bool same_terminal(int a, int b) {
#if defined(_WIN32)
  // A console has one screen buffer; both handles on it are the same terminal. (The C
  // runtime's _isatty takes NUL for a terminal too; the console mode does not.)
  return is_terminal(a) && is_terminal(b);
#else
  struct stat sa, sb;
  if (::isatty(a) != 1 || ::isatty(b) != 1) return false;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
#endif
}

std::string shown_path(std::string_view path) {
  const bool absolute = (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
                        (path.size() >= 2 && path[1] == ':');
  if (path.empty() || absolute) return std::string(path);
#if defined(_WIN32)
  const bool backslashes = true;  // the system's own separator
#else
  const bool backslashes =
      path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos;
#endif
  return (backslashes ? ".\\" : "./") + std::string(path);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
#if defined(_WIN32)
    // Through the handle: the C runtime's _write would turn LF into CR LF.
    const long put = write_standard(fd, text.data(), text.size());
#else
    const ssize_t put = ::write(fd, text.data(), text.size());
#endif
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace tarnwick

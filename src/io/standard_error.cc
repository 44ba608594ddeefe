// The diagnostics' services that every system shares: how a path and a share that cannot
// be reached are shown, when a path on disk is its name, and a write that takes the whole
// text. The system's words for an error, the line end and the terminal test are in
// standard_error_posix.cc and standard_error_win32.cc.
#include "io/standard_error.h"

#include "io/platform.h"
#include "io/platform_impl.h"

namespace tarnwick {

std::string shown_path(std::string_view path) {
  const bool absolute = (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
                        (path.size() >= 2 && path[1] == ':');
  // A path that already starts from the current folder, or its parent, reads as it is.
  const bool from_here = path == "." || path == ".." || path.starts_with("./") ||
                         path.starts_with(".\\") || path.starts_with("../") ||
                         path.starts_with("..\\");
  if (path.empty() || absolute || from_here) return std::string(path);
  // The system's own separator, or on a system of slashes the one the path itself uses.
  const bool backslashes =
      platform_detail::kPathSeparator == '\\' ||
      (path.find('\\') != std::string_view::npos && path.find('/') == std::string_view::npos);
  return (backslashes ? ".\\" : "./") + std::string(path);
}

std::string unreachable_share_text(std::string_view share) {
  return "the network share " + std::string(share) + " cannot be reached";
}

bool same_path_name(std::string_view a, std::string_view b) {
  // To a POSIX system a backslash is a byte of a name like any other, and case counts.
  if (platform_detail::kPathSeparator != '\\') return a == b;
  return platform_detail::same_path_text(a, b);
}

bool write_all(int fd, std::string_view text) {
  if (bool whole = false; platform_detail::write_console_text(fd, text, whole)) return whole;
  while (!text.empty()) {
    const long put = write_standard(fd, text.data(), text.size());
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace tarnwick

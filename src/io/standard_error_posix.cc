// The POSIX side of the diagnostics: strerror, and one terminal told by its device.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/standard_error.h"

namespace tarnwick {

std::string system_reason(int system_error) {
  if (system_error == 0) return {};
  return std::strerror(system_error);
}

int missing_folder_error() {
  return ENOENT;
}

const std::string_view kErrorLineEnd = "\n";

bool same_terminal(int a, int b) {
  struct stat sa, sb;
  if (::isatty(a) != 1 || ::isatty(b) != 1) return false;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
  return sa.st_rdev == sb.st_rdev;
}

}  // namespace tarnwick

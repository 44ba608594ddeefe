// Devices a test makes for itself in its scratch folder, in place of the system's own, so
// that a program that wrongly replaced or removed one would harm only the test's node.
#pragma once

#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tarnwick::testing {

/// Makes at `path` a device node with the device number of the system's `like`
/// ("/dev/null", "/dev/full"). Returns "" once it opens, else why there is none: only root
/// makes device nodes, and a file system mounted without devices opens none.
inline std::string make_device_node(const std::string& path, const std::string& like) {
#ifdef _WIN32
  static_cast<void>(path);
  return "Windows has no device nodes, and so no " + like;
#else
  struct stat system {};
  if (::stat(like.c_str(), &system) != 0 || !S_ISCHR(system.st_mode)) {
    return "this system has no " + like;
  }
  if (::geteuid() != 0) return "only root makes a device node, here one like " + like;
  if (::mknod(path.c_str(), S_IFCHR | 0666, system.st_rdev) != 0) {
    return "mknod " + path + ": " + std::strerror(errno);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    ::unlink(path.c_str());
    return "a device node in the scratch folder does not open (" + why + "): mounted nodev?";
  }
  ::close(fd);
  return "";
#endif
}

/// Makes at `path` a device that is always full: a node of its own when running as root,
/// else a symbolic link to /dev/full, which a user other than root cannot replace or
/// remove. Returns "" or why there is none.
inline std::string make_full_device(const std::string& path) {
#ifdef _WIN32
  static_cast<void>(path);
  return "Windows has no device that is always full, as /dev/full is";
#else
  if (::geteuid() == 0) return make_device_node(path, "/dev/full");
  struct stat system {};
  if (::stat("/dev/full", &system) != 0 || !S_ISCHR(system.st_mode)) {
    return "this system has no /dev/full";
  }
  if (::symlink("/dev/full", path.c_str()) != 0) {
    return "symlink " + path + ": " + std::strerror(errno);
  }
  return "";
#endif
}

}  // namespace tarnwick::testing

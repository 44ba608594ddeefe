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

/// The system's devices a test stands in for.
enum class SystemDevice {
  null,  ///< takes every byte and reads as empty
  zero,  ///< reads as NUL bytes without end
  full,  ///< refuses every write as a full disk
};

/// The system's path of `device`; only this file names it.
inline std::string system_path(SystemDevice device) {
  switch (device) {
    case SystemDevice::null:
      return "/dev/null";
    case SystemDevice::zero:
      return "/dev/zero";
    case SystemDevice::full:
      break;
  }
  return "/dev/full";
}

/// Makes at `path` a device node with the device number of the system's `device`. Returns
/// "" once it opens, else why there is none: only root makes device nodes, and a file system
/// mounted without devices opens none.
inline std::string make_device_node(const std::string& path, SystemDevice device) {
  const std::string like = system_path(device);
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

/// Makes at `path` a device like the system's `device`: a node of its own where one can be
/// made, else a symbolic link in the scratch folder to the system's. A program that wrongly
/// replaced or removed it would replace or remove the link alone, and a user other than root
/// cannot harm the system's device through it. Returns "" or why there is none.
inline std::string make_own_device(const std::string& path, SystemDevice device) {
  const std::string like = system_path(device);
#ifdef _WIN32
  static_cast<void>(path);
  return "Windows has no device like " + like;
#else
  struct stat system {};
  if (::stat(like.c_str(), &system) != 0 || !S_ISCHR(system.st_mode)) {
    return "this system has no " + like;
  }
  if (make_device_node(path, device).empty()) return "";
  if (::symlink(like.c_str(), path.c_str()) != 0) {
    return "symlink " + path + ": " + std::strerror(errno);
  }
  return "";
#endif
}

}  // namespace tarnwick::testing

// The platform rules every system shares: which names are acceptable, how a name is split
// into parts and each part matched, the tables that turn a system's refusals into failure
// codes, and the seam through which tests inject refusals. The file services themselves
// are in platform_posix.cc and platform_win32.cc.
#include "io/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/platform_impl.h"
#include "io/run_error.h"

namespace tarnwick {
namespace platform_detail {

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
#ifdef ETXTBSY
    case ETXTBSY:
#endif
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
#ifdef EDQUOT
    case EDQUOT:
#endif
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
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return kPermissionDenied;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

namespace {

bool is_disk_full(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return true;
#endif
  return err == ENOSPC;
}

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

int write_error_code(int err) {
  return (is_disk_full(err) || err == EFBIG) ? kDiskFull : io_error_code(err);
}

int close_error_code(int err) {
  return is_disk_full(err) ? kDiskFull : kPathFileAccessError;
}

int replace_error_code(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return kPermissionDenied;
    case ENAMETOOLONG:
      return kBadFileName;
    default:
      return is_disk_full(err) ? kDiskFull : kPathFileAccessError;
  }
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Path text compared as the system compares names: either separator the same, and on a
// system blind to case, a to z in any case.
bool same_path_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (is_separator(a[i]) && is_separator(b[i])) continue;
    if (kCaseBlindNames ? fold(a[i]) != fold(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

const Injection* injection_for(const InjectionPlan* plan, const std::string& path) {
  if (plan == nullptr) return nullptr;
  for (const Injection& injection : plan->injections) {
    const std::string& part = injection.file;
    if (part.empty() || part.size() > path.size()) continue;
    const std::size_t at = path.size() - part.size();
    if (same_path_text(std::string_view(path).substr(at), part) &&
        (at == 0 || is_separator(path[at - 1]))) {
      return &injection;
    }
  }
  return nullptr;
}

void adopt_file(PlatformFile& file, std::intptr_t handle, const FileIdentity& id,
                const Injection* injection) {
  file.handle = handle;
  file.id = id;
  file.injection.reset();
  if (injection != nullptr) file.injection = *injection;
  file.moved = 0;
  file.reads = 0;
}

std::size_t injected_read_size(const PlatformFile& file, std::size_t n, int& code) {
  code = 0;
  const std::optional<Injection>& injection = file.injection;
  if (!injection) return n;
  if (injection->kind == InjectionKind::fail_read) {
    if (file.moved >= injection->after) {
      code = io_error_code(injection->error);
      return 0;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(n, injection->after - file.moved));
  }
  if (injection->kind == InjectionKind::short_reads && file.moved >= injection->after &&
      !injection->chunks.empty()) {
    return std::min(
        n, std::max<std::size_t>(injection->chunks[file.reads % injection->chunks.size()], 1));
  }
  return n;
}

std::size_t injected_write_room(const PlatformFile& file, std::size_t n, int& refused) {
  refused = 0;
  if (!file.injection || file.injection->kind != InjectionKind::fail_write) return n;
  const std::uint64_t room = file.injection->after - std::min(file.moved, file.injection->after);
  if (n <= room) return n;
  refused = file.injection->error;
  return static_cast<std::size_t>(room);
}

}  // namespace platform_detail

using platform_detail::is_separator;
using platform_detail::kPathSeparator;

namespace {

constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;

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
  // The root is kept as written, its separators made the system's own.
  const std::size_t root = platform_detail::root_length(name);
  path.assign(name.substr(0, root));
  std::replace_if(path.begin(), path.end(), is_separator, kPathSeparator);
  std::size_t i = root;
  while (i <= name.size()) {
    std::size_t j = i;
    while (j < name.size() && !is_separator(name[j]))
      ++j;
    const std::string_view part = name.substr(i, j - i);
    const bool last = j >= name.size();
    if (part.empty()) {
      if (last && path.size() > root && !is_separator(path.back())) path += kPathSeparator;
      if (last) break;
      i = j + 1;
      continue;
    }
    const std::string dir = path;
    std::string candidate = dir + std::string(part);
    if (!platform_detail::entry_exists(candidate) && part != "." && part != "..") {
      std::string found;
      if (platform_detail::find_folded(dir, part, found)) {
        candidate = dir + found;
      } else if (!last) {
        // The diagnostic shows where the system would have looked.
        std::string rest(name.substr(i));
        std::replace_if(rest.begin(), rest.end(), is_separator, kPathSeparator);
        path = dir + rest;
        return kPathNotFound;
      }
    }
    path = candidate;
    if (last) break;
    path += kPathSeparator;
    i = j + 1;
  }
  return 0;
}

bool platform_folder_exists(std::string_view name) {
  std::string path;
  if (name.empty() || resolve_path(name, path) != 0) return false;
  // With a separator after it, only a folder is found.
  if (!is_separator(path.back())) path += kPathSeparator;
  return platform_detail::entry_exists(path);
}

}  // namespace tarnwick

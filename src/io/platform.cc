// The platform rules every system shares: which names are acceptable, how a name is split
// into parts and each part matched, the one table that turns a system's refusals into
// failure codes, the seam through which tests inject refusals, and the file services built
// on the primitives of platform_impl.h (opening, reading, writing, closing, replacing, and
// the end-of-file-mark rule of appending).
#include "io/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "io/platform_impl.h"
#include "io/run_error.h"

namespace tarnwick {
namespace platform_detail {

namespace {

int open_error_code(int err, FileAction action) {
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
    case EINVAL:  // a name the file system cannot hold
      return kBadFileName;
    case ENOMEM:
      return kOutOfMemory;
    default:
      break;
  }
  if (action == FileAction::open_reading) return kFileNotFound;
  switch (err) {
    case ENOENT:
      return kPathNotFound;
    case ENOSPC:
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return action == FileAction::open_writing ? kTooManyFiles : kPathFileAccessError;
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

int replace_error_code(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    case ENAMETOOLONG:
      return kBadFileName;
    case ENOSPC:
      return kDiskFull;
    default:
      return kPathFileAccessError;
  }
}

char fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

int failure_code(FileAction action, int system_error) {
  const int err = errno_of(system_error);
  switch (action) {
    case FileAction::open_reading:
    case FileAction::open_writing:
    case FileAction::open_appending:
      return open_error_code(err, action);
    case FileAction::write:
      return (err == ENOSPC || err == EFBIG) ? kDiskFull : io_error_code(err);
    case FileAction::close:
      return err == ENOSPC ? kDiskFull : kPathFileAccessError;
    case FileAction::rename:
      return replace_error_code(err);
    case FileAction::read:
    case FileAction::none:
      break;
  }
  return io_error_code(err);
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace platform_detail

using namespace platform_detail;

namespace {

constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;
constexpr char kEndOfFileMark = 26;
constexpr std::size_t kAppendWindow = 128;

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

// The injections of `plan` for `path`: those whose path part ends its path on disk, at a
// separator.
std::vector<Injection> injections_for(const InjectionPlan* plan, const std::string& path) {
  std::vector<Injection> found;
  if (plan == nullptr) return found;
  for (const Injection& injection : plan->injections) {
    const std::string& part = injection.file;
    if (part.empty() || part.size() > path.size()) continue;
    const std::size_t at = path.size() - part.size();
    if (same_path_text(std::string_view(path).substr(at), part) &&
        (at == 0 || is_separator(path[at - 1]))) {
      found.push_back(injection);
    }
  }
  return found;
}

const Injection* planned(const std::vector<Injection>& injections, InjectionKind kind) {
  for (const Injection& injection : injections) {
    if (injection.kind == kind) return &injection;
  }
  return nullptr;
}

// Keeps the system's refusal `system_error` on `file` for the diagnostic, and gives the
// failure code of `action`.
int refusal(PlatformFile& file, FileAction action, int system_error) {
  file.system_error = system_error;
  return failure_code(action, system_error);
}

// The same for a refusal known by its errno value (an injected one), told as the system
// would tell it.
int refusal_of_errno(PlatformFile& file, FileAction action, int err) {
  return refusal(file, action, system_error_of(err));
}

// Runs `call` again for as long as it is only interrupted.
template <typename Call>
bool uninterrupted(int& error, Call call) {
  while (!call()) {
    if (errno_of(error) != EINTR) return false;
  }
  return true;
}

FileAction opening(OpenMode mode) {
  if (mode == OpenMode::reading) return FileAction::open_reading;
  return mode == OpenMode::writing ? FileAction::open_writing : FileAction::open_appending;
}

Access access_for(OpenMode mode) {
  if (mode == OpenMode::reading) return Access::read;
  return mode == OpenMode::writing ? Access::write : Access::read_write;
}

// The injections that strike when a file is opened: a file made to vanish is removed
// first, and a refused open gives its failure code. 0 when the open goes ahead.
int play_at_open(const std::vector<Injection>& injections, const std::string& path,
                 FileAction action, PlatformFile& file) {
  file.system_error = 0;
  if (planned(injections, InjectionKind::vanish) != nullptr) platform_remove(path);
  if (const Injection* refused = planned(injections, InjectionKind::refuse_open)) {
    return refusal_of_errno(file, action, refused->error);
  }
  return 0;
}

void adopt_file(PlatformFile& file, Handle handle, const FileIdentity& id,
                std::vector<Injection> injections) {
  file.handle = handle;
  file.id = id;
  file.injections = std::move(injections);
  file.moved = 0;
  file.reads = 0;
}

void close_quietly(Handle handle) {
  int ignored = 0;
  close_handle(handle, ignored);
}

// For appending: where new text goes. The first end-of-file mark in the last 128 bytes
// ends the text; the file is cut there, so nothing stale follows new text. What is not a
// regular file is written as it comes.
int place_for_append(Handle handle, const HandleInfo& info, PlatformFile& file) {
  if (info.kind != HandleKind::regular) return 0;
  std::uint64_t size = info.size;
  int error = 0;
  if (size > 0) {
    const std::size_t window =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kAppendWindow));
    char tail[kAppendWindow];
    std::size_t got = 0;
    if (!seek_handle(handle, size - window, error) ||
        !read_handle(handle, tail, window, got, error)) {
      return refusal(file, FileAction::read, error);
    }
    if (const void* mark = std::memchr(tail, kEndOfFileMark, got)) {
      size = size - window + static_cast<std::uint64_t>(static_cast<const char*>(mark) - tail);
      if (!truncate_handle(handle, size, error)) return refusal(file, FileAction::read, error);
    }
  }
  if (!seek_handle(handle, size, error)) return refusal(file, FileAction::read, error);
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
  // The root is kept as written, its separators made the system's own.
  const std::size_t root = root_length(name);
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
    if (!entry_exists(candidate) && part != "." && part != "..") {
      std::string found;
      if (find_folded(dir, part, found)) {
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
  return entry_exists(path);
}

bool platform_file_exists(std::string_view name) {
  std::string path;
  if (name.empty() || resolve_path(name, path) != 0) return false;
  Handle handle = -1;
  int error = 0;
  if (!open_handle(path, Access::read, handle, error)) return false;
  HandleInfo info;
  const bool file = handle_info(handle, info, error) && info.kind != HandleKind::folder;
  close_quietly(handle);
  return file;
}

int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections) {
  const FileAction action = opening(mode);
  std::vector<Injection> armed = injections_for(injections, path);
  if (const int code = play_at_open(armed, path, action, file); code != 0) return code;
  Handle handle = -1;
  int error = 0;
  if (!uninterrupted(error, [&] { return open_handle(path, access_for(mode), handle, error); })) {
    return refusal(file, action, error);
  }
  HandleInfo info;
  const bool known = handle_info(handle, info, error);
  if (!known || info.kind == HandleKind::folder) {
    close_quietly(handle);
    file.system_error = known ? system_error_of(EISDIR) : error;
    return kPathFileAccessError;
  }
  if (mode == OpenMode::appending) {
    if (const int code = place_for_append(handle, info, file); code != 0) {
      close_quietly(handle);
      return code;
    }
  }
  adopt_file(file, handle, info.id, std::move(armed));
  return 0;
}

long platform_read(PlatformFile& file, char* buffer, std::size_t n) {
  if (const Injection* fault = planned(file.injections, InjectionKind::fail_read)) {
    if (file.moved >= fault->after) return -refusal_of_errno(file, FileAction::read, fault->error);
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, fault->after - file.moved));
  }
  if (const Injection* sizes = planned(file.injections, InjectionKind::short_reads);
      sizes != nullptr && file.moved >= sizes->after && !sizes->chunks.empty()) {
    n = std::min(n, std::max<std::size_t>(sizes->chunks[file.reads % sizes->chunks.size()], 1));
  }
  ++file.reads;
  for (;;) {
    std::size_t got = 0;
    int error = 0;
    if (read_handle(file.handle, buffer, n, got, error)) {
      file.moved += got;
      return static_cast<long>(got);
    }
    if (errno_of(error) != EINTR) return -refusal(file, FileAction::read, error);
    check_interrupt();
  }
}

bool platform_regular_size(const PlatformFile& file, std::uint64_t& size) {
  HandleInfo info;
  int error = 0;
  if (!handle_info(file.handle, info, error) || info.kind != HandleKind::regular) return false;
  size = info.size;
  return true;
}

long platform_read_at(const PlatformFile& file, char* buffer, std::size_t n, std::uint64_t at) {
  for (;;) {
    std::size_t got = 0;
    int error = 0;
    if (read_handle_at(file.handle, buffer, n, at, got, error)) return static_cast<long>(got);
    if (errno_of(error) != EINTR) return -failure_code(FileAction::read, error);
  }
}

int platform_seek(PlatformFile& file, std::uint64_t at) {
  int error = 0;
  if (!seek_handle(file.handle, at, error)) return refusal(file, FileAction::read, error);
  file.moved = at;
  return 0;
}

int platform_write(PlatformFile& file, const char* data, std::size_t n) {
  int refused = 0;  // the injection's errno value, once its bytes are used up
  if (const Injection* fault = planned(file.injections, InjectionKind::fail_write)) {
    const std::uint64_t room = fault->after - std::min(file.moved, fault->after);
    if (n > room) {
      n = static_cast<std::size_t>(room);
      refused = fault->error;
    }
  }
  while (n > 0) {
    std::size_t put = 0;
    int error = 0;
    const bool written = write_handle(file.handle, data, n, put, error);
    data += put;
    n -= put;
    file.moved += put;
    // A write is never abandoned for an interrupt: the run ends at a line's end instead,
    // so no file is left with half a line or with bytes written twice.
    if (!written && errno_of(error) != EINTR) return refusal(file, FileAction::write, error);
    if (written && put == 0) return refusal_of_errno(file, FileAction::write, ENOSPC);
  }
  return refused == 0 ? 0 : refusal_of_errno(file, FileAction::write, refused);
}

int platform_rewind(PlatformFile& file) {
  int error = 0;
  if (!seek_handle(file.handle, 0, error)) return refusal(file, FileAction::read, error);
  file.moved = 0;
  return 0;
}

int platform_close(PlatformFile& file) {
  int error = 0;
  const bool closed = close_handle(std::exchange(file.handle, -1), error);
  if (const Injection* fault = planned(file.injections, InjectionKind::fail_close)) {
    return refusal_of_errno(file, FileAction::close, fault->error);
  }
  if (closed || errno_of(error) == EINTR) return 0;
  return refusal(file, FileAction::close, error);
}

int platform_replace(const std::string& from, const std::string& to, int* system_error) {
  int error = 0;
  if (rename_path(from, to, error)) return 0;
  if (system_error != nullptr) *system_error = error;
  // Either end may be the one missing; with `from` there, it is the folder of `to`.
  if (errno_of(error) == ENOENT && entry_exists(from)) return kPathNotFound;
  return failure_code(FileAction::rename, error);
}

int platform_probe_write(const std::string& path, int* system_error) {
  Handle handle = -1;
  int error = 0;
  if (!open_handle(path, Access::probe_write, handle, error)) {
    if (system_error != nullptr) *system_error = error;
    return failure_code(FileAction::open_writing, error);
  }
  close_quietly(handle);
  return 0;
}

std::string platform_sibling_name(const std::string& path) {
  return path + ".tarnwick-" + std::to_string(process_id()) + ".tmp";
}

int platform_create_new(const std::string& path, const std::string& like, PlatformFile& file,
                        const InjectionPlan* injections) {
  std::vector<Injection> armed = injections_for(injections, like);
  if (const int code = play_at_open(armed, path, FileAction::open_writing, file); code != 0) {
    return code;
  }
  Handle handle = -1;
  int error = 0;
  if (!uninterrupted(error, [&] { return create_handle(path, like, handle, error); })) {
    return refusal(file, FileAction::open_writing, error);
  }
  HandleInfo info;
  if (!handle_info(handle, info, error)) {
    file.system_error = error;
    close_quietly(handle);
    platform_remove(path);
    return kPathFileAccessError;
  }
  adopt_file(file, handle, info.id, std::move(armed));
  return 0;
}

long write_standard(int fd, const char* data, std::size_t n) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 20;  // what a console takes at once
  for (;;) {
    std::size_t put = 0;
    int error = 0;
    const bool written =
        write_handle(standard_stream(fd), data, std::min(n, kMostAtOnce), put, error);
    if (put > 0) return static_cast<long>(put);
    if (written || errno_of(error) != EINTR) return -1;
    // A reader that holds up output is not waited for once an interrupt has come.
    if (pending_interrupt() != 0) return 0;
  }
}

void check_interrupt() {
  if (const int signal = pending_interrupt(); signal != 0) throw Interrupted{signal};
}

}  // namespace tarnwick

// The platform rules every system shares: which names are acceptable, how a name is split
// into parts and each part matched, the one table that turns a system's refusals into
// failure codes, the seam through which tests inject refusals, and the file services built
// on the primitives of platform_impl.h (opening, reading, writing, closing, replacing, the
// lock and the end-of-file-mark rule of appending, the byte-order mark and the devices of
// reading, and the clearing of new files that dead runs left).
#include "io/platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "io/byte_scan.h"
#include "io/platform_impl.h"
#include "io/run_error.h"
#include "io/text.h"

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

int move_error_code(int err) {
  switch (err) {
    case EEXIST:
    case ENOTEMPTY:
      return kFileAlreadyExists;
    default:
      return replace_error_code(err);
  }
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
    case FileAction::move:
      return move_error_code(err);
    case FileAction::read:
    case FileAction::none:
      break;
  }
  return io_error_code(err);
}

bool same_path_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (is_separator(a[i]) && is_separator(b[i])) continue;
    if (kCaseBlindNames ? upper_char(a[i]) != upper_char(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace platform_detail

using namespace platform_detail;

namespace {

constexpr std::size_t kMaxComponent = 255;
constexpr std::size_t kMaxPath = 4095;
constexpr std::size_t kAppendWindow = 128;
constexpr std::size_t kCopyBuffer = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The longest pause between two tries for a lock another run holds.
constexpr unsigned kLongestLockPauseMs = 20;
// How a new file beside another is named: the other's name, this, the process's number,
// then kSiblingEnd.
constexpr std::string_view kSiblingMark = ".tarnwick-";
constexpr std::string_view kSiblingEnd = ".tmp";

bool entry_exists(const std::string& path) {
  const EntryKind kind = entry_kind(path);
  return kind == EntryKind::folder || kind == EntryKind::other;
}

// How many leading bytes of `path` are its folder, with the separator after it: what a
// name beside it is put after.
std::size_t folder_length(std::string_view path) {
  const auto last = std::find_if(path.rbegin(), path.rend(), is_separator);
  return std::max(static_cast<std::size_t>(path.rend() - last), name_root(path).length);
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

Access access_for(OpenMode mode) {
  if (mode == OpenMode::reading) return Access::read;
  return mode == OpenMode::writing ? Access::write : Access::append;
}

// The injections that strike when a file is opened: a file made to vanish is removed
// first, and a refused open gives its failure code. 0 when the open goes ahead.
int play_at_open(const std::vector<Injection>& injections, const std::string& path,
                 FileAction action, PlatformFile& file) {
  file.system_error = 0;
  file.own_refusal = OwnRefusal::none;
  file.locked = file.unended = false;
  file.start = 0;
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

// A handle while it is being opened: closed again, its lock given back first, unless it is
// released to its file. So no way out of an open leaves a handle or a lock behind.
struct OpenedHandle {
  Handle handle = -1;
  bool locked = false;
  OpenedHandle() = default;
  OpenedHandle(const OpenedHandle&) = delete;
  OpenedHandle& operator=(const OpenedHandle&) = delete;
  ~OpenedHandle() {
    if (handle == -1) return;
    if (locked) unlock_handle(handle);
    close_quietly(handle);
  }
  Handle release() { return std::exchange(handle, -1); }
};

// Reading a regular file: its text begins past a UTF-8 byte-order mark, which editors put
// before the first line. A failed read here is not the failure: it comes again, in its
// place, when the text is read.
int pass_byte_order_mark(Handle handle, PlatformFile& file) {
  char head[kByteOrderMark.size()];
  std::size_t got = 0;
  int error = 0;
  if (read_handle(handle, head, sizeof head, got, error) && got == sizeof head &&
      std::string_view(head, got) == kByteOrderMark) {
    file.start = got;
    return 0;
  }
  return seek_handle(handle, 0, error) ? 0 : refusal(file, FileAction::read, error);
}

// What one try of a step that others may hold up gave.
enum class Try { done, refused, held };

// Tries `step` again after short pauses for as long as others hold it up, until `wait`
// has passed (then Try::held); an interrupt ends the wait at once (Interrupted is thrown).
template <typename Step>
Try tried_until(std::chrono::milliseconds wait, Step step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + wait;
  unsigned pause_ms = 1;
  for (;;) {
    if (const Try got = step(); got != Try::held) return got;
    check_interrupt();
    const Clock::time_point now = Clock::now();
    if (now >= until) return Try::held;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    pause_briefly(static_cast<unsigned>(std::clamp<long long>(left, 1, pause_ms)));
    pause_ms = std::min(pause_ms * 2, kLongestLockPauseMs);
  }
}

// Appending: the file's lock, taken before its end is looked at, so that two runs never
// cut the same mark or write into each other's lines. While another open holds it, it is
// tried again until `wait` has passed. A file system that keeps no locks leaves the file
// unlocked, as appending always was there.
int lock_for_append(OpenedHandle& opened, std::chrono::milliseconds wait, PlatformFile& file) {
  int error = 0;
  const Try got = tried_until(wait, [&] {
    if (try_lock_handle(opened.handle, error)) return Try::done;
    const int err = errno_of(error);
    return err == EAGAIN || err == EINTR ? Try::held : Try::refused;
  });
  if (got == Try::done) opened.locked = true;
  if (got != Try::held) return 0;
  file.system_error = error;
  file.own_refusal = OwnRefusal::locked;
  return kPermissionDenied;
}

// Appending, with the lock held: the first end-of-file mark in the last 128 bytes ends
// the text, and the file is cut there, so nothing stale follows new text; then whether
// that text ends in the middle of a line (a run cut short by a full disk), so that the
// new text can start on a line of its own. Every write goes to the end, so the position
// is left where it is. What is not a regular file is written as it comes.
int place_for_append(Handle handle, const HandleInfo& info, PlatformFile& file) {
  if (info.kind != HandleKind::regular || info.size == 0) return 0;
  const std::uint64_t window_start = info.size - std::min<std::uint64_t>(info.size, kAppendWindow);
  // One byte before the window too: the last byte of the text when a mark opens it.
  const std::uint64_t from = window_start > 0 ? window_start - 1 : 0;
  char tail[kAppendWindow + 1];
  std::size_t got = 0;
  int error = 0;
  if (!seek_handle(handle, from, error) ||
      !read_handle(handle, tail, static_cast<std::size_t>(info.size - from), got, error)) {
    return refusal(file, FileAction::read, error);
  }
  const std::size_t window = std::min<std::size_t>(got, window_start - from);
  std::size_t end = got;
  if (const void* mark = std::memchr(tail + window, kEndOfFileMark, got - window)) {
    end = static_cast<std::size_t>(static_cast<const char*>(mark) - tail);
    if (!truncate_handle(handle, from + end, error)) return refusal(file, FileAction::read, error);
  }
  file.unended = end > 0 && tail[end - 1] != kCarriageReturn && tail[end - 1] != kLineFeed;
  return 0;
}

// The failure code of a refused `action`, a move or a rename. A missing `from` and a
// missing folder of `to` give the same error; with `from` there, it is the folder.
int move_refusal(FileAction action, const std::string& from, int error) {
  if (errno_of(error) == ENOENT && entry_exists(from)) return kPathNotFound;
  return failure_code(action, error);
}

// The move between two file systems: `from` copied to the new file `to`, which is flushed
// to disk and closed before `from` is removed. Whatever fails, the copy goes again and
// `from` stays.
int copy_then_remove(const std::string& from, const std::string& to, const InjectionPlan* plan,
                     int& error) {
  PlatformFile source;
  if (const int code = platform_open(from, OpenMode::reading, source, plan); code != 0) {
    error = source.system_error;
    return code;
  }
  // The copy takes every byte of the file, a byte-order mark too, not the text that a read
  // for its lines begins with.
  if (source.start != 0) {
    source.start = 0;
    if (const int code = platform_seek(source, 0); code != 0) {
      error = source.system_error;
      close_quietly(source.handle);
      return code;
    }
  }
  Handle handle = -1;
  if (!uninterrupted(error, [&] { return create_handle(to, from, handle, error); })) {
    close_quietly(source.handle);
    return errno_of(error) == EEXIST ? kFileAlreadyExists
                                     : failure_code(FileAction::open_writing, error);
  }
  PlatformFile copy;
  adopt_file(copy, handle, {}, injections_for(plan, to));
  int code = 0;
  try {
    std::vector<char> buffer(kCopyBuffer);
    for (;;) {
      const long n = platform_read(source, buffer.data(), buffer.size());
      if (n < 0) {
        code = static_cast<int>(-n);
        error = source.system_error;
      }
      if (n <= 0) break;
      code = platform_write(copy, buffer.data(), static_cast<std::size_t>(n));
      if (code != 0) {
        error = copy.system_error;
        break;
      }
    }
  } catch (...) {
    // An interrupt: the run ends, and the upload stays where it was.
    close_quietly(copy.handle);
    close_quietly(source.handle);
    platform_remove(to);
    throw;
  }
  if (code == 0 && (code = platform_sync(copy)) != 0) error = copy.system_error;
  const int closed = platform_close(copy);
  if (code == 0 && closed != 0) {
    code = closed;
    error = copy.system_error;
  }
  close_quietly(source.handle);
  if (code == 0 && !remove_file(from, error)) code = move_refusal(FileAction::move, from, error);
  if (code != 0) platform_remove(to);
  return code;
}

// The number of the process that wrote `name`, a new file beside the file of name `stem`
// (kSiblingMark included); nothing for a name that is no such file.
std::optional<unsigned long> sibling_writer(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() + kSiblingEnd.size() ||
      !same_path_text(name.substr(0, stem.size()), stem) || !name.ends_with(kSiblingEnd)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(stem.size(), name.size() - stem.size() - kSiblingEnd.size());
  constexpr std::size_t kMostDigits = 9;  // any process number, well within unsigned long
  if (digits.size() > kMostDigits) return std::nullopt;
  unsigned long id = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<unsigned long>(c - '0');
  }
  return id;
}

}  // namespace

int check_file_name(std::string_view name) {
  if (name.empty()) return kBadFileNameOrNumber;
  if (name.size() > kMaxPath) return kBadFileName;
  // A verbatim prefix is no part of the name; what follows it is checked as any name is.
  name.remove_prefix(name_root(name).verbatim);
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
  const std::size_t root = name_root(name).length;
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
  return entry_kind(path) == EntryKind::folder;
}

bool platform_file_exists(std::string_view name) {
  std::string path;
  if (name.empty() || resolve_path(name, path) != 0) return false;
  // A file that may not be read is there all the same: opening it says why it is refused.
  const EntryKind kind = entry_kind(path);
  return kind == EntryKind::other || kind == EntryKind::refused;
}

MissingPlace platform_missing_place(std::string_view name) {
  const NameRoot root = name_root(name);
  if (root.kind != MissingKind::none && !entry_exists(root.probe)) return {root.kind, root.shown};
  // The walk starts after the root: neither a drive nor a share is a folder of its own.
  for (std::size_t at = root.length; at < name.size(); ++at) {
    if (!is_separator(name[at])) continue;
    const std::string_view folder = name.substr(0, at + 1);
    if (platform_folder_exists(folder)) continue;
    std::string path;
    resolve_path(folder, path);
    if (path.size() > 1 && is_separator(path.back())) path.pop_back();
    return {MissingKind::folder, path};
  }
  return {};
}

FileAction open_action(OpenMode mode) {
  switch (mode) {
    case OpenMode::reading:
      return FileAction::open_reading;
    case OpenMode::writing:
      return FileAction::open_writing;
    case OpenMode::appending:
      return FileAction::open_appending;
  }
  return FileAction::open_reading;
}

int platform_open(const std::string& path, OpenMode mode, PlatformFile& file,
                  const InjectionPlan* injections, std::chrono::milliseconds lock_wait) {
  const FileAction action = open_action(mode);
  std::vector<Injection> armed = injections_for(injections, path);
  if (const int code = play_at_open(armed, path, action, file); code != 0) return code;
  OpenedHandle opened;
  int error = 0;
  if (!uninterrupted(error,
                     [&] { return open_handle(path, access_for(mode), opened.handle, error); })) {
    return refusal(file, action, error);
  }
  HandleInfo info;
  if (!handle_info(opened.handle, info, error)) {
    file.system_error = error;
    return kPathFileAccessError;
  }
  if (info.kind == HandleKind::folder) {
    file.system_error = system_error_of(EISDIR);
    return kPathFileAccessError;
  }
  if (mode == OpenMode::reading) {
    // A device gives no text that ends (a null device's nothing aside): zeros or a
    // terminal's keys without end.
    if (info.kind == HandleKind::device) {
      file.own_refusal = OwnRefusal::device;
      return kPathFileAccessError;
    }
    if (info.kind == HandleKind::regular) {
      if (const int code = pass_byte_order_mark(opened.handle, file); code != 0) return code;
    }
  }
  if (mode == OpenMode::appending && info.kind == HandleKind::regular) {
    if (const int code = lock_for_append(opened, lock_wait, file); code != 0) return code;
    // What another run wrote while this one waited counts too.
    if (!handle_info(opened.handle, info, error)) return refusal(file, FileAction::read, error);
    if (const int code = place_for_append(opened.handle, info, file); code != 0) return code;
  }
  file.locked = opened.locked;
  adopt_file(file, opened.release(), info.id, std::move(armed));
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

bool platform_text_size(const PlatformFile& file, std::uint64_t& size) {
  HandleInfo info;
  int error = 0;
  if (!handle_info(file.handle, info, error) || info.kind != HandleKind::regular) return false;
  size = info.size > file.start ? info.size - file.start : 0;
  return true;
}

long platform_read_at(const PlatformFile& file, char* buffer, std::size_t n, std::uint64_t at) {
  for (;;) {
    std::size_t got = 0;
    int error = 0;
    if (read_handle_at(file.handle, buffer, n, file.start + at, got, error)) {
      return static_cast<long>(got);
    }
    if (errno_of(error) != EINTR) return -failure_code(FileAction::read, error);
  }
}

int platform_seek(PlatformFile& file, std::uint64_t at) {
  int error = 0;
  if (!seek_handle(file.handle, file.start + at, error)) {
    return refusal(file, FileAction::read, error);
  }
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
  if (!seek_handle(file.handle, file.start, error)) return refusal(file, FileAction::read, error);
  file.moved = 0;
  return 0;
}

int platform_sync(PlatformFile& file) {
  if (const Injection* fault = planned(file.injections, InjectionKind::fail_sync)) {
    return refusal_of_errno(file, FileAction::write, fault->error);
  }
  int error = 0;
  if (uninterrupted(error, [&] { return sync_handle(file.handle, error); })) return 0;
  // A file system that cannot sync at all is written as it always was there.
  const int err = errno_of(error);
  if (err == EINVAL || err == ENOTSUP || err == ENOSYS) return 0;
  return refusal(file, FileAction::write, error);
}

int platform_close(PlatformFile& file) {
  int error = 0;
  // Given back before the close, which on Windows would free it only in its own time.
  if (std::exchange(file.locked, false)) unlock_handle(file.handle);
  const bool closed = close_handle(std::exchange(file.handle, -1), error);
  if (const Injection* fault = planned(file.injections, InjectionKind::fail_close)) {
    return refusal_of_errno(file, FileAction::close, fault->error);
  }
  if (closed || errno_of(error) == EINTR) return 0;
  return refusal(file, FileAction::close, error);
}

int platform_replace(const std::string& from, const std::string& to, int* system_error) {
  int error = 0;
  // Where a file that others have open cannot be replaced (Windows), the rename waits
  // for them: a check that reads the index reads it to its end and then closes it.
  const Try got = tried_until(kReplaceWait, [&] {
    // A check may open the file and close it again between a rename and the look at it:
    // only a rename refused again and again while no other open is seen is a refusal.
    for (int look = 0; look < 3; ++look) {
      if (rename_path(from, to, error)) return Try::done;
      if (open_elsewhere(to)) return Try::held;
    }
    return Try::refused;
  });
  if (got == Try::done) {
    // The rename itself is an entry of the folder, kept apart from the file's data.
    sync_folder(to.substr(0, folder_length(to)));
    return 0;
  }
  if (system_error != nullptr) *system_error = error;
  return move_refusal(FileAction::rename, from, error);
}

int platform_move(const std::string& from, const std::string& to, const InjectionPlan* injections,
                  int* system_error) {
  int error = 0;
  const bool other_device =
      planned(injections_for(injections, from), InjectionKind::other_device) != nullptr;
  if (other_device) {
    error = system_error_of(EXDEV);
  } else if (uninterrupted(error, [&] { return rename_new(from, to, error); })) {
    return 0;
  }
  const int code = errno_of(error) == EXDEV ? copy_then_remove(from, to, injections, error)
                                            : move_refusal(FileAction::move, from, error);
  if (code != 0 && system_error != nullptr) *system_error = error;
  return code;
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
  return path + std::string(kSiblingMark) + std::to_string(process_id()) + std::string(kSiblingEnd);
}

void platform_remove_stale_siblings(const std::string& path) {
  const std::size_t cut = folder_length(path);
  const std::string folder = path.substr(0, cut);
  const std::string stem = path.substr(cut) + std::string(kSiblingMark);
  std::vector<std::string> names;
  if (stem.size() == kSiblingMark.size() || !list_folder(folder, names)) return;
  for (const std::string& name : names) {
    const std::optional<unsigned long> writer = sibling_writer(name, stem);
    if (writer && !process_running(*writer)) platform_remove(folder + name);
  }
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
    const bool written = write_handle(standard_stream(fd), data, std::min(n, kMostAtOnce), put,
                                      error, WriteWait::cut);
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

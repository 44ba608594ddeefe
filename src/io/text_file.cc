// The table of open files and the line rules.
#include "io/text_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "io/byte_scan.h"
#include "io/run_error.h"
#include "io/standard_error.h"
#include "io/text.h"

namespace tarnwick {
namespace {

constexpr int kNoByte = -1;

// The failure `code` for the file `name` (as the run names it), with what a diagnostic
// says of it.
RunError file_error(int code, FileAction action, FileRole role, std::string_view name,
                    std::string_view path, std::string reason) {
  RunError failure = make_run_error(code);
  failure.action = action;
  failure.role = role;
  failure.file = name;
  failure.path = path;
  failure.reason = std::move(reason);
  return failure;
}

[[noreturn]] void throw_file_error(int code, FileAction action, FileRole role,
                                   std::string_view name, std::string_view path,
                                   std::string reason) {
  throw file_error(code, action, role, name, path, std::move(reason));
}

// How long `wait` is, in words.
std::string wait_words(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  return std::to_string(ms) + " milliseconds";
}

// Why the platform refused the file `f`: the program's own rule, or the system's words.
std::string refusal_reason(const OpenFile& f, std::chrono::milliseconds lock_wait) {
  switch (f.platform.own_refusal) {
    case OwnRefusal::device:
      return "it is a device, not a file";
    case OwnRefusal::locked:
      return (f.role == FileRole::activity_log ? "another run holds the activity log"
                                               : "another program holds it locked") +
             std::string(" (waited ") + wait_words(lock_wait) + ")";
    case OwnRefusal::none:
      break;
  }
  return system_reason(f.platform.system_error);
}

// Raises `code` for an open file, with the reason of its last refusal.
[[noreturn]] void throw_file_error(const OpenFile& f, int code, FileAction action,
                                   std::chrono::milliseconds lock_wait = {}) {
  throw_file_error(code, action, f.role, f.name, f.replaced.empty() ? f.path : f.replaced,
                   refusal_reason(f, lock_wait));
}

OpenFile& entry(OpenFiles& files, FileHandle handle) {
  if (handle < 1 || handle > kMaxHandle || !files.slots[static_cast<std::size_t>(handle)]) {
    throw_run_error(kBadFileNameOrNumber);
  }
  return *files.slots[static_cast<std::size_t>(handle)];
}

// The bytes that stop a run of ordinary line text.
struct StopBytes {
  bool stop[256] = {};
  constexpr StopBytes() {
    stop[0] = stop[static_cast<unsigned char>(kLineFeed)] = true;
    stop[static_cast<unsigned char>(kCarriageReturn)] = true;
    stop[static_cast<unsigned char>(kEndOfFileMark)] = true;
  }
};
constexpr StopBytes kStopBytes;

// The first stop byte in [p, end), or end. Every byte read goes through this scan, so
// where the machine has the instructions it looks at 16 bytes at a time.
const char* next_stop(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn), lf = _mm_set1_epi8(kLineFeed);
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark), nul = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, mark), _mm_cmpeq_epi8(v, nul)));
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return p + std::countr_zero(bits);
  }
#endif
  for (; p != end; ++p) {
    if (kStopBytes.stop[static_cast<unsigned char>(*p)]) return p;
  }
  return end;
}

// Keeps the line under way and reads more after it, moving it to the front only when the
// room behind it runs short (so that reads of a few bytes each, as from a pipe, never move
// a long line again and again). False at the end of the data.
bool read_more(OpenFile& f) {
  if (f.data_exhausted) return false;
  check_interrupt();
  if (f.capacity - f.fill < f.capacity / 4) {
    std::memmove(f.buffer.get(), f.buffer.get() + f.pos, f.fill - f.pos);
    f.fill -= f.pos;
    f.pos = 0;
  }
  const long n = platform_read(f.platform, f.buffer.get() + f.fill, f.capacity - f.fill);
  if (n < 0) throw_file_error(f, static_cast<int>(-n), FileAction::read);
  if (n == 0) f.data_exhausted = true;
  f.fill += static_cast<std::size_t>(n);
  return n > 0;
}

// With the buffer used up, reads the next block into the whole of it. False at the end of
// the data.
bool refill(OpenFile& f) {
  f.pos = f.fill = 0;
  return read_more(f);
}

// The end of the run of NUL bytes that starts at `from`. A sparse or zero-filled file can
// hold gigabytes of them, so they are passed over a word at a time.
std::size_t skip_nul_run(const char* buffer, std::size_t from, std::size_t fill) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  while (fill - from >= 4 * kWord) {
    std::uint64_t words[4];
    std::memcpy(words, buffer + from, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3]) != 0) break;
    from += sizeof words;
  }
  while (from != fill && buffer[from] == 0)
    ++from;
  return from;
}

int peek(OpenFile& f) {
  if (f.pos == f.fill && !refill(f)) return kNoByte;
  return static_cast<unsigned char>(f.buffer[f.pos]);
}

void append_line_text(const OpenFile& f, std::string& line, const char* from, std::size_t n) {
  if (line.size() + n > kMaxTextLength) {
    throw_file_error(kIllegalFunctionCall, FileAction::read, f.role, f.name, f.path,
                     "line " + std::to_string(f.lines_read) + " is longer than " +
                         std::to_string(kMaxTextLength) + " bytes");
  }
  try {
    line.append(from, n);
  } catch (const std::bad_alloc&) {
    throw_file_error(kOutOfStringSpace, FileAction::read, f.role, f.name, f.path,
                     "no memory is left for line " + std::to_string(f.lines_read));
  }
}

// The usual line, whole in the buffer and ended there by CR LF, a lone CR or a lone LF,
// taken in one step: the same bytes and the same position as the byte-by-byte rules give.
// Anything else is left to them.
bool take_whole_line(OpenFile& f, std::string& line) {
  const char* begin = f.buffer.get() + f.pos;
  const char* end = f.buffer.get() + f.fill;
  const char* stop = next_stop(begin, end);
  if (end - stop < 2) return false;
  std::size_t taken;
  if (*stop == kCarriageReturn) {
    taken = stop[1] == kLineFeed ? 2 : 1;
  } else if (*stop == kLineFeed) {
    taken = 1;
  } else {
    return false;
  }
  const auto n = static_cast<std::size_t>(stop - begin);
  append_line_text(f, line, begin, n);
  f.pos += n + taken;
  return true;
}

// Closes `f` after the write of its last text, which gave `written` (0 or a failure code).
// A refused write is the failure, with its own reason, whatever the close says; else a
// refused close is. Returns 0 or the code, and the action it belongs to.
int close_after_write(OpenFile& f, int written, FileAction& action) {
  const int write_error = f.platform.system_error;
  const int closed = platform_close(f.platform);
  if (written == 0) {
    action = FileAction::close;
    return closed;
  }
  f.platform.system_error = write_error;
  action = FileAction::write;
  return written;
}

int write_buffered(OpenFile& f) {
  if (f.mode == OpenMode::reading || f.fill == 0) return 0;
  return platform_write(f.platform, f.buffer.get(), f.fill);
}

// Hands the buffered text to the platform. A write the platform did not take whole closes
// the file and frees its handle before the failure is raised.
void flush(OpenFiles& files, FileHandle handle, OpenFile& f) {
  if (f.fill == 0) return;
  const int code = platform_write(f.platform, f.buffer.get(), f.fill);
  f.fill = 0;
  if (code == 0) return;
  const std::unique_ptr<OpenFile> owned =
      code == kDiskFull ? std::move(files.slots[static_cast<std::size_t>(handle)]) : nullptr;
  if (owned) {
    FileAction ignored;
    close_after_write(*owned, code, ignored);
    if (!owned->replaced.empty()) platform_remove(owned->path);
  }
  throw_file_error(f, code, FileAction::write);
}

// The checks every open makes, in order (the name, the handle, for writing the same file
// open under another handle), and the path on disk they lead to.
std::string checked_path(const OpenFiles& files, std::string_view name, FileHandle handle,
                         OpenMode mode, FileRole role) {
  const FileAction action = open_action(mode);
  if (const int code = check_file_name(name); code != 0) {
    throw_file_error(code, action, role, name, {},
                     name.empty() ? "no file is named" : "that is not a usable file name");
  }
  if (handle < 1 || handle > kMaxHandle) throw_run_error(kBadFileNameOrNumber);
  if (is_open(files, handle)) throw_run_error(kFileAlreadyOpen);
  std::string path;
  const std::string mapped = map_drive(files.drives, name);
  const int resolved = resolve_path(mapped, path);
  if (mode != OpenMode::reading && resolved == 0) {
    FileIdentity id;
    if (platform_identity(path, id)) {
      for (const auto& other : files.slots) {
        if (other && other->platform.id == id) {
          RunError failure = file_error(kFileAlreadyOpen, action, role, name, path, {});
          failure.already_open_as = other->role;
          throw failure;
        }
      }
    }
  }
  if (resolved != 0) {
    // A share that cannot be reached is named as such, and a missing folder in the system's
    // own words; the diagnostic names a missing drive itself.
    const MissingPlace missing = platform_missing_place(mapped);
    throw_file_error(resolved, action, role, name, path,
                     missing.kind == MissingKind::share ? unreachable_share_text(missing.path)
                                                        : system_reason(missing_folder_error()));
  }
  return path;
}

std::unique_ptr<OpenFile> new_entry(OpenMode mode, std::string_view name, FileRole role,
                                    const std::string& path) {
  std::unique_ptr<OpenFile> f;
  try {
    f = std::make_unique<OpenFile>();
    f->buffer = std::make_unique<char[]>(kFileBufferSize);
    f->capacity = kFileBufferSize;
  } catch (const std::bad_alloc&) {
    throw_file_error(kOutOfMemory, open_action(mode), role, name, path, "no memory is left");
  }
  f->mode = mode;
  f->name = name;
  f->role = role;
  return f;
}

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string map_drive(const DriveMap& drives, std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || !is_drive_letter(name[0])) return std::string(name);
  const char letter = upper_char(name[0]);
  const std::string& folder = drives[static_cast<std::size_t>(letter - 'A')];
  if (folder.empty()) return std::string(name);
  const std::string_view rest = name.substr(2);
  std::string mapped = folder;
  // "C:BBS\" is relative to the drive's root, which is the folder itself.
  const bool separated = (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) ||
                         mapped.back() == '\\' || mapped.back() == '/';
  if (!rest.empty() && !separated) mapped += '\\';
  return mapped += rest;
}

MissingPlace missing_place(const OpenFiles& files, std::string_view name) {
  return platform_missing_place(map_drive(files.drives, name));
}

bool folder_exists(const OpenFiles& files, std::string_view name) {
  return platform_folder_exists(map_drive(files.drives, name));
}

bool file_exists(const OpenFiles& files, std::string_view name) {
  if (name.empty()) return false;
  return platform_file_exists(map_drive(files.drives, name));
}

bool plain_file_exists(const OpenFiles& files, std::string_view name) {
  std::string path;
  return !name.empty() && resolve_path(map_drive(files.drives, name), path) == 0 &&
         platform_path_kind(path) == PathKind::plain_file;
}

bool move_file(OpenFiles& files, std::string_view from, std::string_view to, FileRole role) {
  std::string from_path, to_path;
  resolve_path(map_drive(files.drives, from), from_path);
  int code = resolve_path(map_drive(files.drives, to), to_path);
  int system_error = code == 0 ? 0 : missing_folder_error();
  if (code == 0) code = platform_move(from_path, to_path, files.injections, &system_error);
  if (code == 0) return true;
  if (code == kFileAlreadyExists) return false;
  RunError failure =
      file_error(code, FileAction::move, role, from, from_path, system_reason(system_error));
  failure.to_file = to;
  failure.to_path = to_path;
  throw failure;
}

FileHandle free_handle(const OpenFiles& files) {
  for (FileHandle h = 1; h <= kMaxHandle; ++h) {
    if (!files.slots[static_cast<std::size_t>(h)]) return h;
  }
  return 0;
}

bool is_open(const OpenFiles& files, FileHandle handle) {
  return handle >= 1 && handle <= kMaxHandle && files.slots[static_cast<std::size_t>(handle)];
}

void open_file(OpenFiles& files, std::string_view name, FileHandle handle, OpenMode mode,
               FileRole role) {
  const std::string path = checked_path(files, name, handle, mode, role);
  std::unique_ptr<OpenFile> f = new_entry(mode, name, role, path);
  f->path = path;
  if (const int code = platform_open(path, mode, f->platform, files.injections, files.lock_wait);
      code != 0) {
    throw_file_error(*f, code, open_action(mode), files.lock_wait);
  }
  // Text appended after a line cut short (by a full disk) starts on a line of its own.
  if (f->platform.unended) {
    std::memcpy(f->buffer.get(), "\r\n", 2);
    f->fill = 2;
  }
  files.slots[static_cast<std::size_t>(handle)] = std::move(f);
}

void open_replacing(OpenFiles& files, std::string_view name, FileHandle handle, FileRole role) {
  const std::string path = checked_path(files, name, handle, OpenMode::writing, role);
  std::unique_ptr<OpenFile> f = new_entry(OpenMode::writing, name, role, path);
  const PathKind kind = platform_path_kind(path);
  if (kind != PathKind::other) {
    // A file that may not be written is refused as writing it would be, not replaced.
    if (kind == PathKind::plain_file) {
      int system_error = 0;
      if (const int code = platform_probe_write(path, &system_error); code != 0) {
        throw_file_error(code, FileAction::open_writing, role, name, path,
                         system_reason(system_error));
      }
    }
    platform_remove_stale_siblings(path);
    const std::string beside = platform_sibling_name(path);
    if (platform_create_new(beside, path, f->platform, files.injections) == 0) {
      f->path = beside;
      f->replaced = path;
      files.slots[static_cast<std::size_t>(handle)] = std::move(f);
      return;
    }
  }
  f->path = path;
  if (const int code = platform_open(path, OpenMode::writing, f->platform, files.injections);
      code != 0) {
    throw_file_error(*f, code, FileAction::open_writing);
  }
  files.slots[static_cast<std::size_t>(handle)] = std::move(f);
}

void read_line(OpenFiles& files, FileHandle handle, std::string& line) {
  OpenFile& f = entry(files, handle);
  if (f.mode != OpenMode::reading || f.end_state) throw_run_error(kInputPastEndOfFile);
  const int first = peek(f);
  if (first == kNoByte || first == kEndOfFileMark) {
    f.end_state = true;
    throw_run_error(kInputPastEndOfFile);
  }
  line.clear();
  ++f.lines_read;
  if (take_whole_line(f, line)) return;
  for (;;) {
    if (f.pos == f.fill && !refill(f)) {
      f.end_state = true;
      return;
    }
    const char* begin = f.buffer.get() + f.pos;
    const char* end = f.buffer.get() + f.fill;
    const char* stop = next_stop(begin, end);
    if (stop != begin) {
      append_line_text(f, line, begin, static_cast<std::size_t>(stop - begin));
      f.pos += static_cast<std::size_t>(stop - begin);
      continue;
    }
    const char c = *stop;
    if (c == kEndOfFileMark) {
      f.end_state = true;
      return;
    }
    ++f.pos;
    if (c == 0) {
      f.pos = skip_nul_run(f.buffer.get(), f.pos, f.fill);
    } else if (c == kLineFeed) {
      return;
    } else {  // a carriage return, and the line feed that may follow it
      if (peek(f) == kLineFeed) ++f.pos;
      return;
    }
  }
}

std::string read_line(OpenFiles& files, FileHandle handle) {
  std::string line;
  read_line(files, handle, line);
  return line;
}

bool at_end(OpenFiles& files, FileHandle handle) {
  OpenFile& f = entry(files, handle);
  if (f.mode != OpenMode::reading) throw_run_error(kBadFileMode);
  if (f.end_state) return true;
  const int next = peek(f);
  if (next == kNoByte || next == kEndOfFileMark) f.end_state = true;
  return f.end_state;
}

void rewind(OpenFiles& files, FileHandle handle) {
  OpenFile& f = entry(files, handle);
  if (const int code = platform_rewind(f.platform); code != 0) {
    throw_file_error(f, code, FileAction::read);
  }
  f.fill = f.pos = 0;
  f.lines_read = 0;
  f.data_exhausted = false;
  f.end_state = false;
}

void write_text(OpenFiles& files, FileHandle handle, std::string_view text) {
  OpenFile& f = entry(files, handle);
  if (f.mode == OpenMode::reading) throw_run_error(kBadFileMode);
  while (!text.empty()) {
    if (f.fill == kFileBufferSize) flush(files, handle, f);
    const std::size_t n = std::min(text.size(), kFileBufferSize - f.fill);
    std::memcpy(f.buffer.get() + f.fill, text.data(), n);
    f.fill += n;
    text.remove_prefix(n);
  }
}

void write_line(OpenFiles& files, FileHandle handle, std::string_view text) {
  write_text(files, handle, text);
  write_text(files, handle, "\r\n");
}

void close_file(OpenFiles& files, FileHandle handle) {
  if (!is_open(files, handle)) return;
  std::unique_ptr<OpenFile> f = std::move(files.slots[static_cast<std::size_t>(handle)]);
  if (!f->replaced.empty()) {
    // Never committed: the build it belongs to did not end, and the old file stays.
    platform_close(f->platform);
    platform_remove(f->path);
    return;
  }
  FileAction action;
  if (const int code = close_after_write(*f, write_buffered(*f), action); code != 0) {
    throw_file_error(*f, code, action);
  }
}

void commit_file(OpenFiles& files, FileHandle handle) {
  OpenFile& f = entry(files, handle);
  if (f.replaced.empty()) {
    close_file(files, handle);
    return;
  }
  std::unique_ptr<OpenFile> owned = std::move(files.slots[static_cast<std::size_t>(handle)]);
  FileAction action;
  int code = write_buffered(*owned);
  // On the disk before the rename: a crash just after it leaves the new file whole.
  if (code == 0) code = platform_sync(owned->platform);
  code = close_after_write(*owned, code, action);
  // Only a file written and closed whole takes the old one's place.
  if (code == 0) {
    code = platform_replace(owned->path, owned->replaced, &owned->platform.system_error);
    action = FileAction::rename;
  }
  if (code != 0) {
    platform_remove(owned->path);
    throw_file_error(*owned, code, action);
  }
}

void close_all(OpenFiles& files) {
  std::optional<RunError> first;
  for (FileHandle h = 1; h <= kMaxHandle; ++h) {
    try {
      close_file(files, h);
    } catch (const RunError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

// The block readers. The buffer is taken a block at a time: the whole lines in it are
// looked over in one pass (byte_scan.h), and where they are plain (no byte 0, no end-of-file
// mark, no line that may be over-long) the lines a search points at are handed on as views
// of the buffer, and the others only counted. Anything else, from the start of its line,
// goes through read_line, one line at a time, until it has been read; so the line rules,
// the failures and the place where each is raised are read_line's own. A read is asked for
// only where read_line would ask for one too: when no whole line is left in the buffer.
namespace {

bool is_line_end(char c) {
  return c == kCarriageReturn || c == kLineFeed;
}

// Where the bytes a block reader takes from [from, to) of the buffer end: after the last
// line end whose length is known (a CR at `to - 1` may still be followed by an LF), or
// `from` when there is none.
std::size_t end_of_whole_lines(const char* b, std::size_t from, std::size_t to) {
  std::size_t k = to;
  if (k > from && b[k - 1] == kCarriageReturn) --k;
  while (k > from && !is_line_end(b[k - 1]))
    --k;
  return k;
}

// The start of the line that holds byte `at`, no earlier than `from`, a line start.
std::size_t start_of_line(const char* b, std::size_t from, std::size_t at) {
  while (at > from && !is_line_end(b[at - 1]))
    --at;
  return at;
}

// The place in the text (past a byte-order mark) of byte `at` of the buffer, whose bytes
// are the last read.
std::uint64_t offset_of(const OpenFile& f, std::size_t at) {
  return f.platform.moved - f.fill + at;
}

void use_block_buffer(OpenFile& f) {
  if (f.capacity >= kBlockBufferSize) return;
  std::unique_ptr<char[]> bigger;
  try {
    bigger = std::make_unique<char[]>(kBlockBufferSize);
  } catch (const std::bad_alloc&) {
    return;  // the buffer it has reads the same lines
  }
  std::memcpy(bigger.get(), f.buffer.get() + f.pos, f.fill - f.pos);
  f.fill -= f.pos;
  f.pos = 0;
  f.buffer = std::move(bigger);
  f.capacity = kBlockBufferSize;
}

// With no whole line left in the buffer, reads on until the line under way has its line
// end, looking only at the bytes each read adds (and a CR before them, whose LF may have
// come). False when it cannot: the data ended, or the line may be over-long already, which
// read_line raises before it reads on; read_line takes the line then.
bool read_to_line_end(OpenFile& f) {
  for (;;) {
    const std::size_t held = f.fill - f.pos;
    if (held > kMaxTextLength || !read_more(f)) return false;
    const char* b = f.buffer.get();
    const std::size_t end = next_line_end(b, f.fill, f.pos + (held > 0 ? held - 1 : 0));
    if (end < f.fill && !(b[end] == kCarriageReturn && end + 1 == f.fill)) return true;
  }
}

// Hands on the lines of the plain bytes [0, size) at `data` that `search` points at (all of
// them without a search).
void hand_on_lines(const char* data, std::size_t size, const LineSearch* search,
                   const LineView& handle_line) {
  std::size_t from = 0;
  while (from < size) {
    const std::size_t at = search != nullptr ? (*search)(data, size, from) : from;
    if (at >= size) return;
    std::size_t end = next_line_end(data, size, at);
    // The LF of a CR LF belongs to the line the CR ends.
    if (end > from && data[end] == kLineFeed && data[end - 1] == kCarriageReturn) --end;
    const std::size_t start = start_of_line(data, from, std::min(at, end));
    handle_line(std::string_view(data + start, end - start));
    from = end + 1;
    if (data[end] == kCarriageReturn && from < size && data[from] == kLineFeed) ++from;
  }
}

// What take_plain_lines took of a block.
struct PlainLines {
  std::size_t end = 0;       // the end of the plain whole lines taken
  bool whole = false;        // they run to the limit: no byte asks for read_line
  std::size_t odd_byte = 0;  // otherwise, the first byte that does
  long line_ends = 0;        // the line ends among them
};

// Hands on the lines that `search` points at (all without a search) among the plain whole
// lines of the buffer `b` from `pos` up to `limit`, which is a line start: those before the
// first byte that only read_line may take.
PlainLines take_plain_lines(const char* b, std::size_t pos, std::size_t limit,
                            const LineSearch* search, const LineView& handle_line) {
  const BlockLook look = look_over(b + pos, limit - pos);
  PlainLines plain;
  plain.whole = pos + look.plain == limit;
  plain.odd_byte = pos + look.plain;
  plain.end = plain.whole ? limit : start_of_line(b, pos, plain.odd_byte);
  hand_on_lines(b + pos, plain.end - pos, search, handle_line);
  plain.line_ends =
      static_cast<long>(plain.whole ? look.line_ends : count_line_ends(b + pos, plain.end - pos));
  return plain;
}

// Reading in stretches: on a machine with more than two processors, a regular file of some
// size is cut into stretches at line starts, each read and looked over by a thread of its
// own, which hands copies of the lines the search points at to the reading thread in
// batches; that thread hands them on in file order. A thread that meets anything but plain
// whole lines (or a failure, or an end of the data other than the one it expects) stops at
// the start of that line, and from there the file is read as on one processor, so every
// rule and failure is read_line's own again. The stretches after it are dropped.
constexpr std::size_t kMostStretches = 8;
constexpr std::uint64_t kLeastStretch = 4u << 20;
constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
constexpr std::size_t kBatchBytes = 32 * 1024;
constexpr std::size_t kMostHeld = 512 * 1024;  // bytes of lines a stretch holds for the reader

struct Batch {
  std::string text;                 // the lines, end to end
  std::vector<std::uint32_t> ends;  // where each ends in `text`
};

struct Stretch {
  std::uint64_t from = 0;  // its lines are those that start at or after this...
  std::uint64_t to = 0;    // ...and before this (kNoEnd: up to the end of the data)
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Batch> batches;
  std::size_t held = 0;
  bool started = false;          // `start` is known
  bool done = false;             // the thread has stopped; all below is known
  std::uint64_t start = kNoEnd;  // its first line start, kNoEnd when not found
  std::uint64_t taken_to = 0;    // the line start up to which its lines were taken
  bool reached = false;          // taken_to is where its lines end
  long lines = 0;                // line ends before taken_to, from its start
};

struct Stretches {
  std::vector<std::unique_ptr<Stretch>> parts;
  std::vector<std::thread> threads;
  std::atomic<bool> cancel{false};
  ~Stretches() {
    cancel = true;
    for (const auto& part : parts) {
      const std::lock_guard<std::mutex> held(part->lock);
      part->changed.notify_all();
    }
    for (std::thread& t : threads)
      t.join();
  }
};

void read_stretch(const PlatformFile& file, Stretch& s, bool first, const LineSearch* search,
                  const std::atomic<bool>& cancel) {
  std::unique_ptr<char[]> buffer;
  std::uint64_t base = first ? s.from : s.from - 1;  // where buffer[0] is in the file
  std::size_t fill = 0, pos = 0;
  Batch batch;
  const auto read_in = [&] {
    const long n =
        platform_read_at(file, buffer.get() + fill, kBlockBufferSize - fill, base + fill);
    if (n > 0) fill += static_cast<std::size_t>(n);
    return n;
  };
  // The batch is copied into the queue, not moved: a copy holds no more memory than its
  // bytes, where the one filled line by line holds up to twice as much.
  const auto hand = [&](const Batch& full) {
    std::unique_lock<std::mutex> held(s.lock);
    s.changed.wait(held, [&] { return s.held < kMostHeld || cancel; });
    s.held += full.text.size();
    s.batches.push_back(full);
    s.changed.notify_all();
  };
  const auto finish = [&](bool reached) {
    if (!batch.ends.empty()) hand(batch);
    const std::lock_guard<std::mutex> held(s.lock);
    s.taken_to = base + pos;
    s.reached = reached;
    s.started = s.done = true;
    s.changed.notify_all();
  };
  try {
    buffer = std::make_unique<char[]>(kBlockBufferSize);
  } catch (const std::bad_alloc&) {
    return finish(false);
  }
  if (!first) {
    // The first line start at or after `from`: after the first line end from `from - 1` on.
    if (read_in() <= 0) return finish(false);
    const std::size_t end = next_line_end(buffer.get(), fill, 0);
    if (end + 1 >= fill) return finish(false);
    pos = end + 1 + (buffer[end] == kCarriageReturn && buffer[end + 1] == kLineFeed ? 1 : 0);
  }
  {
    const std::lock_guard<std::mutex> held(s.lock);
    s.start = base + pos;
    s.started = true;
    s.changed.notify_all();
  }
  const LineView copy = [&](std::string_view line) {
    batch.text.append(line);
    batch.ends.push_back(static_cast<std::uint32_t>(batch.text.size()));
  };
  for (;;) {
    if (cancel) return finish(false);
    const char* b = buffer.get();
    const std::size_t whole = end_of_whole_lines(b, pos, fill);
    std::size_t limit = whole;
    bool goal = false;
    if (s.to != kNoEnd && s.to <= base + pos) {
      goal = true;
      limit = pos;
    } else if (s.to != kNoEnd && s.to <= base + whole) {
      // Up to the first line start at or after `to`.
      const std::size_t end = next_line_end(b, whole, static_cast<std::size_t>(s.to - 1 - base));
      limit = end + 1 +
              (b[end] == kCarriageReturn && end + 1 < fill && b[end + 1] == kLineFeed ? 1 : 0);
      goal = true;
    }
    PlainLines plain;
    try {
      plain = take_plain_lines(b, pos, limit, search, copy);
    } catch (const std::bad_alloc&) {
      return finish(false);  // before the lines of this block; they are read again
    }
    s.lines += plain.line_ends;
    pos = plain.end;
    if (!plain.whole) return finish(false);
    if (goal) return finish(true);
    if (batch.text.size() >= kBatchBytes) {
      hand(batch);
      batch.text.clear();
      batch.ends.clear();
    }
    if (fill - pos > kMaxTextLength) return finish(false);
    std::memmove(buffer.get(), b + pos, fill - pos);
    base += pos;
    fill -= pos;
    pos = 0;
    const long n = read_in();
    if (n < 0) return finish(false);
    if (n == 0) return finish(s.to == kNoEnd && fill == 0);
  }
}

// Reads the rest of `f` in stretches where that pays. True when the whole file was read;
// false when the file is to be read on from where it stands, which is where the stretches
// stopped.
bool read_in_stretches(OpenFile& f, const LineSearch* search, const LineView& handle_line) {
  const unsigned processors = platform_processors();
  std::uint64_t size = 0;
  if (processors <= 2 || !f.platform.injections.empty() || !platform_text_size(f.platform, size)) {
    return false;
  }
  const std::uint64_t from = offset_of(f, f.pos);
  if (size <= from || size - from < 2 * kLeastStretch) return false;
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>({processors, kMostStretches, (size - from) / kLeastStretch}));
  // Held apart so that its threads are stopped before the file's position is set: on
  // Windows a read at a place moves the position too.
  auto stretches = std::make_unique<Stretches>();
  Stretches& all = *stretches;
  try {
    for (std::size_t k = 0; k < count; ++k) {
      auto& s = *all.parts.emplace_back(std::make_unique<Stretch>());
      s.from = from + (size - from) * k / count;
      s.to = k + 1 == count ? kNoEnd : from + (size - from) * (k + 1) / count;
    }
    for (std::size_t k = 0; k < count; ++k) {
      all.threads.emplace_back(read_stretch, std::cref(f.platform), std::ref(*all.parts[k]), k == 0,
                               search, std::cref(all.cancel));
    }
  } catch (const std::exception&) {
    return false;  // no thread or no memory: read on one processor, as nothing was taken
  }
  long lines = 0;
  std::uint64_t taken_to = from;
  bool whole = true;
  for (const auto& part : all.parts) {
    Stretch& s = *part;
    std::unique_lock<std::mutex> held(s.lock);
    while (!s.started) {
      s.changed.wait_for(held, std::chrono::milliseconds(20));
      held.unlock();
      check_interrupt();
      held.lock();
    }
    if (s.start != taken_to) {
      whole = false;
      break;
    }
    for (;;) {
      if (s.batches.empty()) {
        if (s.done) break;
        s.changed.wait_for(held, std::chrono::milliseconds(20));
        held.unlock();
        check_interrupt();
        held.lock();
        continue;
      }
      const Batch batch = std::move(s.batches.front());
      s.batches.pop_front();
      s.held -= batch.text.size();
      s.changed.notify_all();
      held.unlock();
      check_interrupt();  // as a read of the next block would
      std::uint32_t begin = 0;
      for (const std::uint32_t end : batch.ends) {
        handle_line(std::string_view(batch.text).substr(begin, end - begin));
        begin = end;
      }
      held.lock();
    }
    lines += s.lines;
    taken_to = s.taken_to;
    if (!s.reached) {
      whole = false;
      break;
    }
  }
  stretches.reset();
  f.lines_read += lines;
  f.pos = f.fill = 0;
  if (whole) {
    f.data_exhausted = f.end_state = true;
    return true;
  }
  if (const int code = platform_seek(f.platform, taken_to); code != 0) {
    throw_file_error(f, code, FileAction::read);
  }
  f.data_exhausted = false;
  return false;
}

void scan_lines(OpenFiles& files, FileHandle handle, const LineSearch* search,
                const LineView& handle_line) {
  OpenFile& f = entry(files, handle);
  std::string line;
  // One line by read_line, handed on when the search points into it; false when there is
  // none left.
  const auto one_line = [&] {
    if (at_end(files, handle)) return false;
    read_line(files, handle, line);
    if (search == nullptr || (*search)(line.data(), line.size(), 0) < line.size()) {
      handle_line(line);
    }
    return true;
  };
  if (at_end(files, handle)) return;
  use_block_buffer(f);
  if (read_in_stretches(f, search, handle_line)) return;
  for (;;) {
    if (at_end(files, handle)) return;
    const char* b = f.buffer.get();
    const std::size_t whole = end_of_whole_lines(b, f.pos, f.fill);
    if (whole == f.pos) {
      if (!read_to_line_end(f) && !one_line()) return;
      continue;
    }
    const PlainLines plain = take_plain_lines(b, f.pos, whole, search, handle_line);
    f.lines_read += plain.line_ends;
    const std::uint64_t odd_byte = offset_of(f, plain.odd_byte);
    f.pos = plain.end;
    if (plain.whole) continue;
    // The line with the byte that is not plain, and any other that it runs into.
    while (offset_of(f, f.pos) <= odd_byte) {
      if (!one_line()) return;
    }
  }
}

}  // namespace

std::string_view text_ahead(OpenFiles& files, FileHandle handle) {
  if (at_end(files, handle)) return {};
  const OpenFile& f = entry(files, handle);
  return std::string_view(f.buffer.get() + f.pos, f.fill - f.pos);
}

void for_each_found_line(OpenFiles& files, FileHandle handle, const LineSearch& search,
                         const LineView& handle_line) {
  scan_lines(files, handle, &search, handle_line);
}

void for_each_line_view(OpenFiles& files, FileHandle handle, const LineView& handle_line) {
  scan_lines(files, handle, nullptr, handle_line);
}

}  // namespace tarnwick

// The stream output: bytes gathered up to 64 KiB and written in one go.
#include "app/stream_output.h"

#include <algorithm>

#include "app/console.h"
#include "io/platform.h"

namespace tarnwick {
namespace {

// What goes out at once to a reader that has stopped reading, once an interrupt came: a
// pipe's atomic size on POSIX systems.
constexpr std::size_t kPieceAtOnce = 4096;

void emit(StreamOutput& s, std::string_view bytes) {
  s.pending.append(bytes);
  if (s.pending.size() >= kStreamGathered) flush_stream(s);
}

}  // namespace

void tab_to(StreamOutput& stream, int n) {
  const int target = tab_target(n);
  if (stream.column > target) end_line(stream);
  const int spaces = target - stream.column;
  if (spaces <= 0) return;
  stream.pending.append(static_cast<std::size_t>(spaces), ' ');
  stream.column = target;
  if (stream.pending.size() >= kStreamGathered) flush_stream(stream);
}

void put_text(StreamOutput& stream, std::string_view piece) {
  if (piece.empty()) return;
  if (starts_new_line(stream.column, piece.size())) end_line(stream);
  while (!piece.empty()) {
    const std::size_t run = glyph_run(piece);
    if (run > 0) {
      emit(stream, piece.substr(0, run));
      stream.column += static_cast<int>(run);
      piece.remove_prefix(run);
      continue;
    }
    // The bell and the cursor codes go out as they are and leave the column where it is.
    switch (byte_action(static_cast<std::uint8_t>(piece.front()))) {
      case ByteAction::line_end:
        end_line(stream);
        break;
      case ByteAction::tab:
        stream.column = tab_stop_after(stream.column);
        emit(stream, piece.substr(0, 1));
        break;
      default:
        emit(stream, piece.substr(0, 1));
        break;
    }
    piece.remove_prefix(1);
  }
}

void put_glyphs(StreamOutput& stream, std::string_view piece) {
  if (piece.empty()) return;
  if (starts_new_line(stream.column, piece.size())) end_line(stream);
  emit(stream, piece);
  stream.column += static_cast<int>(piece.size());
}

void end_line(StreamOutput& stream) {
  emit(stream, "\r\n");
  stream.column = 1;
}

void flush_stream(StreamOutput& stream) {
  if (stream.fd < 0) return;
  std::size_t done = 0;
  while (done < stream.pending.size()) {
    std::size_t n_bytes = stream.pending.size() - done;
    // Once a signal has asked the run to end, a reader that has stopped reading (a paused
    // pager, a full pipe) must not hold it up: what the output takes at once is written,
    // in pieces small enough to go without waiting, and the rest is dropped.
    if (pending_interrupt() != 0) {
      if (!takes_output_now(stream.fd)) break;
      n_bytes = std::min(n_bytes, kPieceAtOnce);
    }
    // The platform's plain write: no C runtime text mode on Windows, the same bytes as here.
    const long n = write_standard(stream.fd, stream.pending.data() + done, n_bytes);
    if (n == 0) continue;  // cut short by an interrupt: what goes at once still goes
    if (n < 0) break;      // a vanished reader loses the screen copy, not the run
    done += static_cast<std::size_t>(n);
  }
  stream.pending.clear();
}

}  // namespace tarnwick

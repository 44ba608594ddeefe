// The console model, and its stream output for redirected standard output.
#include "app/console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "app/terminal.h"
#include "io/platform.h"
#include "io/run_error.h"

namespace tarnwick {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::size_t kStreamBufferSize = 64 * 1024;

bool on_stream(const Console& c) {
  return c.output == ConsoleOutput::stream;
}

bool is_tab_stop(int column) {
  return column > 1 && column < kScreenColumns && column % 8 == 1;
}

int wrap_column(int n) {
  return (std::max(n, 1) - 1) % kScreenColumns + 1;
}

// True when `fd` takes at least a little more output without waiting.
bool takes_output_now(int fd) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
}

void write_out(Console& c) {
  if (c.fd < 0) return;
  std::size_t done = 0;
  while (done < c.pending.size()) {
    std::size_t n_bytes = c.pending.size() - done;
    // Once a signal has asked the run to end, a reader that has stopped reading (a paused
    // pager, a full pipe) must not hold it up: what the output takes at once is written,
    // in pieces small enough to go without waiting, and the rest is dropped.
    if (pending_interrupt() != 0) {
      if (!takes_output_now(c.fd)) break;
      n_bytes = std::min<std::size_t>(n_bytes, PIPE_BUF);
    }
    const ssize_t n = ::write(c.fd, c.pending.data() + done, n_bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a vanished reader loses the screen copy, not the run
    done += static_cast<std::size_t>(n);
  }
  c.pending.clear();
}

void emit(Console& c, std::string_view bytes) {
  c.pending.append(bytes);
  if (c.pending.size() >= kStreamBufferSize) write_out(c);
}

void stream_end_line(Console& c) {
  emit(c, "\r\n");
  c.stream_column = 1;
}

void stream_byte(Console& c, std::uint8_t ch) {
  switch (ch) {
    case 10:
    case 13:
      stream_end_line(c);
      return;
    case 7:
    case 11:
    case 12:
    case 28:
    case 29:
    case 30:
    case 31:
      break;
    case 9:
      if (c.stream_column < 73) {
        c.stream_column = (c.stream_column + 7) / 8 * 8 + 1;
      } else {
        c.stream_column = std::max(c.stream_column, kPendingWrap);
      }
      break;
    default:
      ++c.stream_column;
      break;
  }
  const char byte = static_cast<char>(ch);
  emit(c, std::string_view(&byte, 1));
}

// The bytes that stream_byte acts on; every other byte goes out as it is and moves the
// column on by one, so a run of them is handed over whole.
struct ActingBytes {
  bool acts[256] = {};
  constexpr ActingBytes() {
    for (const int ch : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31})
      acts[ch] = true;
  }
};
constexpr ActingBytes kActingBytes;

void stream_text(Console& c, std::string_view text) {
  while (!text.empty()) {
    std::size_t run = 0;
    while (run < text.size() && !kActingBytes.acts[static_cast<unsigned char>(text[run])])
      ++run;
    if (run > 0) {
      emit(c, text.substr(0, run));
      c.stream_column += static_cast<int>(run);
      text.remove_prefix(run);
      continue;
    }
    stream_byte(c, static_cast<std::uint8_t>(text.front()));
    text.remove_prefix(1);
  }
}

void blank_row(Console& c, int row) {
  c.cells[static_cast<std::size_t>(row - 1)].fill(kBlank);
}

void scroll_region_up(Console& c) {
  for (int r = c.top; r < c.bottom; ++r) {
    c.cells[static_cast<std::size_t>(r - 1)] = c.cells[static_cast<std::size_t>(r)];
  }
  blank_row(c, c.bottom);
}

void model_end_line(Console& c) {
  if (c.row == c.bottom || c.row == kScreenRows) {
    c.row = c.bottom;
    scroll_region_up(c);
  } else {
    ++c.row;
  }
  c.column = 1;
}

void draw_glyph(Console& c, std::uint8_t ch) {
  if (c.column == kPendingWrap) model_end_line(c);
  c.cells[static_cast<std::size_t>(c.row - 1)][static_cast<std::size_t>(c.column - 1)] = ch;
  ++c.column;
}

void model_byte(Console& c, std::uint8_t ch) {
  switch (ch) {
    case 7:
      sound_bell(c);
      break;
    case 9:
      do {
        draw_glyph(c, kBlank);
      } while (!is_tab_stop(c.column) && c.column != kPendingWrap);
      break;
    case 10:
    case 13:
      model_end_line(c);
      break;
    case 11:
      c.row = c.top;
      c.column = 1;
      break;
    case 12:
      for (int r = c.top; r <= c.bottom; ++r)
        blank_row(c, r);
      c.row = c.top;
      c.column = 1;
      break;
    case 28:
      if (c.column >= kScreenColumns) {
        if (c.row == c.bottom || c.row == kScreenRows) {
          c.column = kScreenColumns;
        } else {
          ++c.row;
          c.column = 1;
        }
      } else {
        ++c.column;
      }
      break;
    case 29:
      if (c.column == kPendingWrap) {
        c.column = kScreenColumns - 1;
      } else if (c.column > 1) {
        --c.column;
      } else if (c.row != c.top && c.row > 1) {
        --c.row;
        c.column = kScreenColumns;
      }
      break;
    case 30:
      if (c.row != c.top && c.row > 1) --c.row;
      break;
    case 31:
      if (c.row != c.bottom && c.row < kScreenRows) ++c.row;
      break;
    default:
      draw_glyph(c, ch);
      break;
  }
}

void changed(Console& c) {
  if (c.output == ConsoleOutput::terminal) present_frame(c, false);
}

}  // namespace

void attach_console(Console& console, int fd) {
  console.fd = fd;
  console.output = is_terminal(fd) ? ConsoleOutput::terminal : ConsoleOutput::stream;
  if (console.output == ConsoleOutput::terminal) start_terminal(console);
}

void clear_screen(Console& console) {
  if (on_stream(console)) return;
  for (int r = 1; r <= kScreenRows; ++r)
    blank_row(console, r);
  console.top = 1;
  console.bottom = 24;
  console.row = console.column = 1;
  // Whatever the terminal showed before is wiped at the next frame, beyond the 80x25 too.
  console.shown.valid = false;
  changed(console);
}

void move_cursor(Console& console, std::optional<int> row, std::optional<int> column) {
  if (on_stream(console)) return;
  const int r = row.value_or(console.row);
  const int c = column.value_or(console.column);
  if (row && !((r >= console.top && r <= console.bottom) || r == kScreenRows)) {
    throw_run_error(kIllegalFunctionCall);
  }
  if (column && (c < 1 || c > kScreenColumns)) throw_run_error(kIllegalFunctionCall);
  console.row = r;
  console.column = c;
  changed(console);
}

int cursor_row(const Console& console) {
  if (console.column != kPendingWrap) return console.row;
  if (console.row == console.bottom || console.row == kScreenRows) return console.bottom;
  return console.row + 1;
}

void set_scroll_region(Console& console, int top, int bottom) {
  if (on_stream(console)) return;
  if (top < 1 || top > bottom || bottom > kScreenRows) throw_run_error(kIllegalFunctionCall);
  console.top = top;
  console.bottom = bottom;
  console.row = top;
  console.column = 1;
  changed(console);
}

void tab_to(Console& console, int n) {
  const int target = wrap_column(n);
  if (on_stream(console)) {
    if (console.stream_column > target) stream_end_line(console);
    while (console.stream_column < target)
      stream_byte(console, kBlank);
    return;
  }
  if (console.column > target) model_end_line(console);
  while (console.column < target)
    draw_glyph(console, kBlank);
  changed(console);
}

void put_text(Console& console, std::string_view piece) {
  if (piece.empty()) return;
  const bool stream = on_stream(console);
  const int column = stream ? console.stream_column : console.column;
  const int room = std::max(0, kPendingWrap - column);
  if (column != 1 && (piece.size() > static_cast<std::size_t>(room) || piece.size() >= 256)) {
    end_line(console);
  }
  if (stream) {
    stream_text(console, piece);
    return;
  }
  for (const char ch : piece)
    model_byte(console, static_cast<std::uint8_t>(ch));
  changed(console);
}

void end_line(Console& console) {
  if (on_stream(console)) {
    stream_end_line(console);
    return;
  }
  model_end_line(console);
  changed(console);
}

void put_line(Console& console, std::string_view piece) {
  put_text(console, piece);
  end_line(console);
}

void flush_console(Console& console) {
  if (console.output == ConsoleOutput::terminal) present_frame(console, true);
  write_out(console);
}

std::string row_text(const Console& console, int row) {
  std::string text;
  for (const std::uint8_t ch : console.cells[static_cast<std::size_t>(row - 1)]) {
    text.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return text;
}

}  // namespace tarnwick

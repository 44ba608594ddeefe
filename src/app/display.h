// The display that the rest of the program draws through: every operation changes the
// console model, the one truth, and is then handed to the output in use, which shows it.
#pragma once

#include <optional>
#include <string_view>

#include "app/console.h"
#include "app/stream_output.h"
#include "app/terminal.h"

namespace tarnwick {

/// Where the display's output goes.
enum class DisplayKind {
  model,            ///< nowhere: the model is kept and nothing is written (tests)
  stream,           ///< standard output is not a terminal: text goes out as bytes
  terminal,         ///< standard output is a terminal: the model is drawn on it
  terminal_stream,  ///< a terminal smaller than the screen: the stream, drawn as text
};

/// The model and its outputs; only those of `kind` are used.
struct Display {
  Console model;
  DisplayKind kind = DisplayKind::model;
  StreamOutput stream;
  TerminalOutput terminal;
};

/// Sets up the output on `fd`: a stream when `fd` is not a terminal, the screen on a
/// terminal of at least 80x25, and on a smaller one the stream, which scrolls, so that the
/// run's last lines stay in sight when the shell writes after them.
void attach_display(Display& display, int fd);

/// clear_screen on the model; shown on the terminal, nothing on a stream.
void clear_screen(Display& display);

/// move_cursor on the model (raises Illegal function call out of bounds); nothing on a stream.
void move_cursor(Display& display, std::optional<int> row, std::optional<int> column);

/// The model's cursor_row.
int cursor_row(const Display& display);

/// set_scroll_region on the model (raises Illegal function call out of bounds); nothing on a
/// stream.
void set_scroll_region(Display& display, int top, int bottom);

/// tab_to on the model and the output, each counting its own columns.
void tab_to(Display& display, int n);

/// put_text on the model and the output, each placing the piece by its own column.
void put_text(Display& display, std::string_view piece);

/// end_line on the model and the output.
void end_line(Display& display);

/// put_text, then end_line.
void put_line(Display& display, std::string_view piece);

/// Everything out now: the stream's bytes, or a last frame on the terminal.
void flush_display(Display& display);

/// From now on a terminal is written as the stream, at its cursor, below what it shows:
/// for after text written to it beside the display, which a frame would draw over. The
/// model and any other output go on as before. Flush first.
void continue_below(Display& display);

}  // namespace tarnwick

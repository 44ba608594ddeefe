// The console drawn on a real terminal: code-page-437 glyphs in UTF-8, frames drawn from
// the model, the bell, and the key prompt's raw keyboard.
//
// Only glyphs from the table and the few sequences a frame is made of (cursor placement,
// the clearing of the screen, default colours, the cursor hidden while a frame is drawn,
// auto-wrap held off for the bottom-right cell) ever reach the terminal, so no byte of
// data can act on it as a control character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/console.h"

namespace tarnwick {

/// The UTF-8 text of the code-page-437 glyph of `code` (code 0 is a blank).
std::string_view cp437_glyph(std::uint8_t code);

/// The size of the terminal on `fd`; 80x25 when it cannot be told.
TerminalSize terminal_size(int fd);

/// The frame that the model `now` makes on a terminal of `size`.
TerminalFrame frame_of(const Console& now, TerminalSize size);

/// The bytes that turn a terminal of `size` showing `shown` into one showing the cells and
/// cursor of `now`: only what changed, drawn within the part of the 80x25 that fits, the
/// whole terminal cleared first when `shown` is not valid or was drawn for another size.
/// Empty when nothing changed. Never makes the terminal scroll.
std::string frame_update(const TerminalFrame& shown, const Console& now, TerminalSize size);

/// Prepares the terminal for drawing: the first frame clears it.
void start_terminal(Console& console);

/// Draws what changed in one write, at most about 30 times a second: a frame that is not
/// yet due is skipped, not queued. `force` draws at once.
void present_frame(Console& console, bool force);

/// Sounds the bell at once (on a terminal; nothing otherwise); bells closer together than
/// a frame sound as one.
void sound_bell(Console& console);

/// Waits for one key press without echo, after a short pause that discards keys typed
/// ahead. The terminal's mode is put back on every way out; an interrupting signal then
/// throws Interrupted. Returns at once when `input_fd` is not a terminal.
void wait_for_key(int input_fd);

}  // namespace tarnwick

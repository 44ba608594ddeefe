// The console drawn on a real terminal: code-page-437 glyphs in UTF-8, frames drawn from
// the model, the bell, and the key prompt's raw keyboard.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/console.h"

namespace tarnwick {

/// The UTF-8 text of the code-page-437 glyph of `code` (code 0 is a blank).
std::string_view cp437_glyph(std::uint8_t code);

/// Prepares the terminal for drawing.
void start_terminal(Console& console);

/// Draws the model on the terminal when a frame is due, or at once when `force` is set.
void present_frame(Console& console, bool force);

/// Sounds the bell at once (on a terminal; nothing otherwise).
void sound_bell(Console& console);

/// Waits for one key press without echo, after discarding keys typed ahead; the
/// terminal's mode is restored afterwards.
void wait_for_key(int input_fd);

}  // namespace tarnwick

// The terminal output's pacing, the same on every platform: frames are drawn as the model
// changes, but a change that comes before the next frame is due is only kept in the model,
// and the next frame draws it along with whatever else changed, so output that comes
// faster than a terminal can show it costs no more than the frames actually drawn. Bells
// closer together than a frame sound as one. How a frame or a bell reaches the terminal is
// each platform's (terminal_posix.cc, terminal_win32.cc).
#include "app/terminal.h"

#include <algorithm>
#include <chrono>

#include "app/terminal_impl.h"

namespace tarnwick {
namespace terminal_detail {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace terminal_detail

namespace {

using terminal_detail::now_ms;

constexpr std::int64_t kFrameIntervalMs = 33;
// A terminal that is slow to take a frame gets the next one later still, so the run keeps
// most of its time whatever the terminal's speed.
constexpr std::int64_t kSlowFrameFactor = 4;

void sound_bell(TerminalOutput& terminal) {
  const std::int64_t now = now_ms();
  if (now < terminal.next_bell_ms) return;
  terminal.next_bell_ms = now + kFrameIntervalMs;
  terminal_detail::ring_bell(terminal.fd);
}

}  // namespace

void start_terminal(TerminalOutput& terminal, int fd, const Console& model) {
  terminal.fd = fd;
  terminal.shown.valid = false;
  terminal.next_frame_ms = 0;
  terminal.bells_heard = model.bells;
  terminal.clears_seen = model.clears;
}

void show_change(TerminalOutput& terminal, const Console& model) {
  if (model.bells != terminal.bells_heard) {
    terminal.bells_heard = model.bells;
    sound_bell(terminal);
  }
  present_frame(terminal, model, false);
}

void present_frame(TerminalOutput& terminal, const Console& model, bool force) {
  if (model.clears != terminal.clears_seen) {
    // Whatever the terminal showed before is wiped at the next frame, beyond the 80x25 too.
    terminal.clears_seen = model.clears;
    terminal.shown.valid = false;
  }
  const std::int64_t started = now_ms();
  if (!force && started < terminal.next_frame_ms) return;
  if (!terminal_detail::draw_frame(terminal, model)) return;
  const std::int64_t done = now_ms();
  terminal.next_frame_ms = done + std::max(kFrameIntervalMs, kSlowFrameFactor * (done - started));
}

}  // namespace tarnwick

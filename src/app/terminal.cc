// The terminal output and the key prompt, the same on every system.
//
// Frames are drawn as the model changes, but a change that comes before the next frame is
// due is only kept in the model, and the next frame draws it along with whatever else
// changed, so output that comes faster than a terminal can show it costs no more than the
// frames actually drawn. Bells closer together than a frame sound as one. The stream on a
// terminal too small for the screen is paced the same way.
//
// The key prompt's steps are here too; how a system switches its keyboard, drops typed
// keys, waits and reads is its own (terminal_posix.cc, terminal_win32.cc).
#include "app/terminal.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "app/terminal_impl.h"
#include "io/platform.h"

namespace tarnwick {
namespace {

using terminal_detail::discard_input;
using terminal_detail::draw_frame;
using terminal_detail::enter_key_mode;
using terminal_detail::KeyMode;
using terminal_detail::KeyRead;
using terminal_detail::kNoInput;
using terminal_detail::read_key;
using terminal_detail::wait_input;
using terminal_detail::Waited;
using terminal_detail::write_text;

constexpr std::int64_t kFrameIntervalMs = 33;
// A terminal that is slow to take a frame gets the next one later still, so the run keeps
// most of its time whatever the terminal's speed.
constexpr std::int64_t kSlowFrameFactor = 4;

constexpr int kTypeAheadPauseMs = 100;
// The bytes of one key (an arrow's escape sequence) arrive together; this long is allowed
// for the rest of them, which are then discarded with the key.
constexpr int kKeyTailMs = 30;
constexpr int kKeyPollMs = 200;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The next frame is due a frame's time after this one was done, or later after a slow one.
void next_frame_after(TerminalOutput& terminal, std::int64_t started) {
  const std::int64_t done = now_ms();
  terminal.next_frame_ms = done + std::max(kFrameIntervalMs, kSlowFrameFactor * (done - started));
}

// Whether a bell sounds now; one that comes within a frame's time of the last does not.
bool bell_due(TerminalOutput& terminal, std::int64_t now) {
  if (now < terminal.next_bell_ms) return false;
  terminal.next_bell_ms = now + kFrameIntervalMs;
  return true;
}

// Lets `ms` pass; an interrupting signal ends the pause and throws Interrupted.
void pause_ms(int ms) {
  const std::int64_t until = now_ms() + ms;
  for (std::int64_t left = ms; left > 0; left = until - now_ms()) {
    check_interrupt();
    wait_input(kNoInput, static_cast<int>(left));
  }
  check_interrupt();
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
    if (bell_due(terminal, now_ms())) write_text(terminal.fd, "\a");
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
  std::optional<FrameChange> change =
      frame_change(terminal.shown, model, terminal_size(terminal.fd));
  if (!change) return;
  draw_frame(terminal.fd, *change);
  terminal.shown = change->frame;
  next_frame_after(terminal, started);
}

void present_stream(TerminalOutput& terminal, StreamOutput& stream, bool force) {
  if (stream.pending.empty()) return;
  const std::int64_t started = now_ms();
  if (!force && started < terminal.next_frame_ms && stream.pending.size() < kStreamGathered) {
    return;
  }
  std::string text;
  text.reserve(stream.pending.size());
  for (const char byte : stream.pending) {
    const auto code = static_cast<std::uint8_t>(byte);
    switch (byte_action(code)) {
      case ByteAction::glyph:
        text += cp437_glyph(code);
        break;
      case ByteAction::line_end:  // the CR and the LF of the stream's line ends
      case ByteAction::tab:
        text += byte;
        break;
      case ByteAction::bell:
        if (bell_due(terminal, started)) text += byte;
        break;
      default:
        break;
    }
  }
  stream.pending.clear();
  write_text(terminal.fd, text);
  next_frame_after(terminal, started);
}

void wait_for_key(int input_fd) {
  const KeyMode mode = enter_key_mode(input_fd);
  if (!mode) return;
  // From here an Interrupted thrown by check_interrupt unwinds through `mode`, which puts
  // the terminal's mode back before the run ends.
  pause_ms(kTypeAheadPauseMs);
  discard_input(input_fd);
  for (;;) {
    // A signal that lands just before the wait starts is seen at the next round.
    check_interrupt();
    const Waited waited = wait_input(input_fd, kKeyPollMs);
    if (waited == Waited::gone) break;
    if (waited == Waited::nothing) continue;
    if (read_key(input_fd) != KeyRead::not_a_key) break;  // a key, or a terminal gone
  }
  pause_ms(kKeyTailMs);
  discard_input(input_fd);
}

}  // namespace tarnwick

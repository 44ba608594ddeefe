// The terminal on a POSIX system: a frame as the bytes of frame.h in one write, text, the
// size, and the key prompt's keyboard through termios.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "app/terminal.h"
#include "app/terminal_impl.h"
#include "io/platform.h"

namespace tarnwick {

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

namespace terminal_detail {

void write_text(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A terminal held by XOFF must not hold up a run that a signal asked to end.
    if (n < 0 && errno == EINTR && pending_interrupt() == 0) continue;
    if (n <= 0) return;  // a terminal that went away loses the screen, not the run
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void draw_frame(int fd, const FrameChange& change) {
  write_text(fd, frame_bytes(change));
}

struct SavedMode {
  int fd;
  termios mode;
};

void PutBack::operator()(SavedMode* saved) const {
  while (::tcsetattr(saved->fd, TCSANOW, &saved->mode) != 0 && errno == EINTR) {
  }
  delete saved;
}

KeyMode enter_key_mode(int fd) {
  termios mode;
  if (::tcgetattr(fd, &mode) != 0) return nullptr;
  KeyMode saved(new SavedMode{fd, mode});  // from here, a mode half applied is put back too
  // One byte at a time, no echo. The interrupt key still raises SIGINT, but the keys that
  // would suspend or quit the process with the echo off are ordinary keys here, and so is
  // the key that would stop the terminal's output.
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  mode.c_iflag &= static_cast<tcflag_t>(~IXON);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) return nullptr;
  return saved;
}

void discard_input(int fd) {
  ::tcflush(fd, TCIFLUSH);
}

Waited wait_input(int fd, int ms) {
  pollfd ready{fd, POLLIN, 0};  // poll passes over a negative descriptor: kNoInput
  const int n = ::poll(&ready, 1, ms);
  if (n < 0) return errno == EINTR ? Waited::nothing : Waited::gone;
  return n == 0 ? Waited::nothing : Waited::input;
}

KeyRead read_key(int fd) {
  char key;
  const ssize_t got = ::read(fd, &key, 1);
  if (got == 1) return KeyRead::key;
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return KeyRead::not_a_key;
  return KeyRead::gone;  // end of input: the terminal hung up
}

}  // namespace terminal_detail
}  // namespace tarnwick

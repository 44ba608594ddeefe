// The terminal face: the glyph table, frames checked by replaying their bytes on a small
// terminal emulator, the terminal output's pacing and bells, the stream written as text on a
// terminal too small for the screen, the choice between the two, and the key prompt's
// keyboard on a pseudo-terminal.
#include "app/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/display.h"

namespace tarnwick {
namespace {

// ---- glyphs

// The code points of a UTF-8 text; an empty result for malformed text.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return {};
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return {};
      point = point << 6 | (next & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

TEST(Cp437Glyph, KnownCodes) {
  const struct {
    int code;
    const char* glyph;
  } cases[] = {
      {0, " "},   {1, "☺"},   {2, "☻"},   {3, "♥"},   {7, "•"},   {8, "◘"},
      {9, "○"},   {10, "◙"},  {13, "♪"},  {26, "→"},  {27, "←"},  {31, "▼"},
      {32, " "},  {65, "A"},  {126, "~"}, {127, "⌂"}, {128, "Ç"}, {176, "░"},
      {179, "│"}, {191, "┐"}, {192, "└"}, {196, "─"}, {205, "═"}, {217, "┘"},
      {218, "┌"}, {219, "█"}, {220, "▄"}, {224, "α"}, {254, "■"}, {255, "\u00a0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(c.code)), c.glyph) << "code " << c.code;
  }
}

TEST(Cp437Glyph, EveryCodeIsOnePrintableCodePointOfItsOwn) {
  std::set<std::string_view> seen;
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = cp437_glyph(static_cast<std::uint8_t>(code));
    const std::vector<char32_t> points = code_points(glyph);
    ASSERT_EQ(points.size(), 1u) << "code " << code;
    const char32_t p = points[0];
    EXPECT_FALSE(p < 0x20 || (p >= 0x7F && p < 0xA0)) << "code " << code << " is a control";
    if (code >= 32 && code < 127) {
      EXPECT_EQ(p, static_cast<char32_t>(code));
    }
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats";
    }
  }
}

// ---- frames

// The cell at row r, column c, both counted from 1.
std::uint8_t& cell(Console& model, int r, int c) {
  return row_cells(model, r)[static_cast<std::size_t>(c - 1)];
}

// A terminal that understands only the sequences a frame may hold and fails the test on
// anything else. It wraps eagerly: a glyph in the last column moves the cursor on at once,
// scrolling at the bottom, as the least forgiving terminals do.
struct Emulator {
  int rows, columns;
  std::vector<std::vector<std::string>> grid;
  int row = 1, column = 1;
  bool wrap = true;
  int scrolls = 0;

  Emulator(int r, int c, const std::string& old = "#")
      : rows(r),
        columns(c),
        grid(static_cast<std::size_t>(r),
             std::vector<std::string>(static_cast<std::size_t>(c), old)) {}

  std::string& at(int r, int c) {
    return grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }
  const std::string& at(int r, int c) const {
    return grid[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
  }

  void put(const std::string& glyph) {
    at(row, column) = glyph;
    if (column < columns) {
      ++column;
    } else if (wrap) {
      column = 1;
      if (row < rows) {
        ++row;
      } else {
        ++scrolls;
        grid.erase(grid.begin());
        grid.emplace_back(static_cast<std::size_t>(columns), " ");
      }
    }
  }

  void sequence(std::string_view params, char final) {
    const bool private_mode = !params.empty() && params[0] == '?';
    if (private_mode) params.remove_prefix(1);
    std::vector<int> n;
    std::string digits;
    for (const char ch : std::string(params) + ";") {
      if (ch == ';') {
        n.push_back(digits.empty() ? 0 : std::atoi(digits.c_str()));
        digits.clear();
      } else {
        digits += ch;
      }
    }
    const std::string what = std::string(params) + final;
    if (private_mode && (what == "25l" || what == "25h")) return;
    if (private_mode && (what == "7l" || what == "7h")) {
      wrap = final == 'h';
      return;
    }
    if (!private_mode && (what == "m" || what == "0m")) return;
    if (!private_mode && what == "2J") {
      for (auto& line : grid)
        for (auto& cell : line)
          cell = " ";
      return;
    }
    if (!private_mode && final == 'H' && n.size() <= 2) {
      n.resize(2);
      for (int& v : n)
        v = std::max(v, 1);
      EXPECT_TRUE(n[0] >= 1 && n[0] <= rows && n[1] >= 1 && n[1] <= columns)
          << "cursor placed outside the terminal: " << what;
      row = std::clamp(n[0], 1, rows);
      column = std::clamp(n[1], 1, columns);
      return;
    }
    ADD_FAILURE() << "unexpected sequence ESC [" << (private_mode ? "?" : "") << what;
  }

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "escape that is not a control sequence";
        std::size_t end = i + 2;
        while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                      bytes[end] == ';' || bytes[end] == '?')) {
          ++end;
        }
        ASSERT_LT(end, bytes.size());
        sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int{b};
      const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      ASSERT_LE(i + length, bytes.size());
      const std::string glyph(bytes.substr(i, length));
      const std::vector<char32_t> points = code_points(glyph);
      ASSERT_EQ(points.size(), 1u);
      ASSERT_FALSE(points[0] >= 0x80 && points[0] < 0xA0) << "C1 control";
      put(glyph);
      i += length;
    }
  }
};

// Checks that the emulator shows the model's top-left part that fits, blanks beyond it,
// and the cursor where the model has it.
void expect_shows(const Emulator& term, Console model) {
  for (int r = 1; r <= term.rows; ++r) {
    for (int c = 1; c <= term.columns; ++c) {
      const std::string want = r <= kScreenRows && c <= kScreenColumns
                                   ? std::string(cp437_glyph(cell(model, r, c)))
                                   : std::string(" ");
      ASSERT_EQ(term.at(r, c), want) << "row " << r << " column " << c;
    }
  }
  EXPECT_EQ(term.row, std::min(model.row, term.rows));
  EXPECT_EQ(term.column, std::min({model.column, kScreenColumns, term.columns}));
  EXPECT_EQ(term.scrolls, 0);
}

// The bytes of the frame that follows `shown`; empty when nothing changed.
std::string update(const TerminalFrame& shown, const Console& model, TerminalSize size) {
  const std::optional<FrameChange> change = frame_change(shown, model, size);
  return change ? frame_bytes(*change) : "";
}

// Draws `model` on `term`, as present_frame would, and keeps the frame drawn.
void draw(Emulator& term, TerminalFrame& shown, const Console& model) {
  const std::optional<FrameChange> change = frame_change(shown, model, {term.rows, term.columns});
  if (!change) return;
  term.feed(frame_bytes(*change));
  shown = change->frame;
}

Console blank_model() {
  Console model;
  clear_screen(model);
  return model;
}

TEST(FrameUpdate, FirstFrameClearsTheWholeTerminal) {
  Console model = blank_model();
  move_cursor(model, 7, 12);
  put_line(model, "Command Line Switches:");
  Emulator term(30, 100);  // larger than the screen, and full of what was there before
  TerminalFrame shown;
  draw(term, shown, model);
  expect_shows(term, model);
}

TEST(FrameUpdate, DrawsOnlyWhatChanged) {
  Console model = blank_model();
  for (int i = 0; i < 20; ++i)
    put_line(model, "a line of text that stays where it is");
  Emulator term(25, 80);
  TerminalFrame shown;
  draw(term, shown, model);

  EXPECT_EQ(update(shown, model, {25, 80}), "");

  move_cursor(model, 5, 30);
  put_text(model, "X");
  const std::string bytes = update(shown, model, {25, 80});
  EXPECT_EQ(bytes.find("2J"), std::string::npos);
  EXPECT_LT(bytes.size(), 30u) << bytes;
  draw(term, shown, model);
  expect_shows(term, model);

  move_cursor(model, 9, 1);  // the cursor alone
  EXPECT_EQ(update(shown, model, {25, 80}), "\x1b[9;1H");
}

TEST(FrameUpdate, ANewSizeRedrawsEverything) {
  Console model = blank_model();
  put_line(model, std::string(100, 'z'));
  TerminalFrame shown;
  Emulator wide(25, 80);
  draw(wide, shown, model);
  // The terminal shrank and kept, say, a reflowed copy of the old picture.
  Emulator narrow(20, 60);
  draw(narrow, shown, model);
  expect_shows(narrow, model);
}

TEST(FrameUpdate, PendingWrapShowsTheCursorInColumn80) {
  Console model = blank_model();
  put_text(model, std::string(80, '='));
  ASSERT_EQ(model.column, kPendingWrap);
  Emulator term(25, 80);
  TerminalFrame shown;
  draw(term, shown, model);
  expect_shows(term, model);
  EXPECT_EQ(term.column, 80);
}

TEST(FrameUpdate, DataBytesOnlyEverShowAsGlyphs) {
  Console model = blank_model();
  for (int code = 0; code < 256; ++code)
    cell(model, code / 80 + 1, code % 80 + 1) = static_cast<std::uint8_t>(code);
  const std::string title =
      "\x1b]2;owned\x07\x1b[31m\x1b[2J\x1b[H\x9b"
      "1m";
  for (std::size_t i = 0; i < title.size(); ++i)
    row_cells(model, 11)[i] = static_cast<std::uint8_t>(title[i]);
  Emulator term(25, 80);
  TerminalFrame shown;
  draw(term, shown, model);
  expect_shows(term, model);
}

// Random changes on terminals of several sizes, each frame replayed on its terminal.
TEST(FrameUpdate, RandomChangesOnEverySize) {
  const TerminalSize sizes[] = {{25, 80}, {30, 100}, {24, 80}, {25, 79}, {20, 60}, {1, 1}, {3, 2}};
  for (const TerminalSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns);
    std::mt19937 random(7);
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    Console model = blank_model();
    Emulator term(size.rows, size.columns);
    TerminalFrame shown;
    for (int round = 0; round < 300; ++round) {
      switch (pick(0, 4)) {
        case 0:  // scattered cells, any code
          for (int n = pick(1, 40); n > 0; --n)
            cell(model, pick(1, 25), pick(1, 80)) = static_cast<std::uint8_t>(pick(0, 255));
          break;
        case 1:  // whole lines scrolling through a region
          set_scroll_region(model, 8, 22);
          for (int n = pick(1, 20); n > 0; --n)
            put_line(model, std::string(static_cast<std::size_t>(pick(0, 120)),
                                        static_cast<char>('a' + pick(0, 25))));
          break;
        case 2:  // the bottom row, last column included
          move_cursor(model, 25, pick(1, 80));
          put_text(model, std::string(static_cast<std::size_t>(pick(1, 80)), '#'));
          break;
        case 3:  // the cursor alone, pending wrap included
          model.row = pick(1, 25);
          model.column = pick(1, kPendingWrap);
          break;
        default: {  // a row of code 0, which looks blank
          const int r = pick(1, 25);
          for (int c = 1; c <= kScreenColumns; ++c)
            cell(model, r, c) = 0;
          break;
        }
      }
      draw(term, shown, model);
      expect_shows(term, model);
      if (testing::Test::HasFailure()) return;
    }
  }
}

// ---- a pseudo-terminal, for the terminal output and the key prompt

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // What the terminal echoed or was given to show, without waiting.
  std::string screen_bytes() const {
    std::string bytes;
    char buffer[256];
    pollfd ready{master, POLLIN, 0};
    while (::poll(&ready, 1, 50) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
};

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// ---- the terminal output: pacing and bells

std::int64_t monotonic_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

constexpr std::int64_t kNotDue = std::int64_t{1} << 60;  // no frame or bell is due before

bool holds(const std::string& bytes, std::string_view part) {
  return bytes.find(part) != std::string::npos;
}

TEST(TerminalOutput, DrawsAFrameOnlyWhenOneIsDue) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  Console model = blank_model();
  TerminalOutput terminal;
  start_terminal(terminal, pty.slave, model);
  put_text(model, "first");
  const std::int64_t before = monotonic_ms();
  show_change(terminal, model);
  std::string bytes = pty.screen_bytes();
  EXPECT_TRUE(holds(bytes, "\x1b[2J")) << "the first frame clears the terminal";
  EXPECT_TRUE(holds(bytes, "first"));
  EXPECT_GE(terminal.next_frame_ms, before + 33) << "the next frame is due 33 ms on";

  // Not due: the change is kept in the model only, and drawn with the next frame.
  terminal.next_frame_ms = kNotDue;
  put_text(model, " second");
  show_change(terminal, model);
  EXPECT_EQ(pty.screen_bytes(), "");
  put_text(model, " third");
  terminal.next_frame_ms = 0;
  show_change(terminal, model);
  bytes = pty.screen_bytes();
  EXPECT_FALSE(holds(bytes, "2J")) << "a frame after the first draws only what changed";
  EXPECT_FALSE(holds(bytes, "first"));
  EXPECT_TRUE(holds(bytes, "second third"));

  // Forced, as for the last frame: drawn although not due.
  terminal.next_frame_ms = kNotDue;
  put_text(model, "!");
  present_frame(terminal, model, true);
  EXPECT_TRUE(holds(pty.screen_bytes(), "!"));

  // A clear of the model wipes the whole terminal at the next frame.
  clear_screen(model);
  put_text(model, "again");
  present_frame(terminal, model, true);
  bytes = pty.screen_bytes();
  EXPECT_TRUE(holds(bytes, "\x1b[2J"));
  EXPECT_TRUE(holds(bytes, "again"));
}

TEST(TerminalOutput, BellsCloserThanAFrameSoundAsOne) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  Console model = blank_model();
  put_text(model, "\a\a");  // before the terminal was started: never heard
  TerminalOutput terminal;
  start_terminal(terminal, pty.slave, model);
  present_frame(terminal, model, true);
  EXPECT_FALSE(holds(pty.screen_bytes(), "\a"));
  terminal.next_frame_ms = kNotDue;  // bells only from here

  const std::int64_t before = monotonic_ms();
  put_text(model, "\a\a\a");
  show_change(terminal, model);
  EXPECT_EQ(pty.screen_bytes(), "\a");
  EXPECT_GE(terminal.next_bell_ms, before + 33);
  terminal.next_bell_ms = kNotDue;
  put_text(model, "\a");
  show_change(terminal, model);
  EXPECT_EQ(pty.screen_bytes(), "") << "a bell sounded again within a frame's time";
  terminal.next_bell_ms = 0;
  put_text(model, "\a");
  show_change(terminal, model);
  EXPECT_EQ(pty.screen_bytes(), "\a");
  EXPECT_EQ(terminal.bells_heard, model.bells);
}

// ---- the stream on a terminal too small for the screen

// What was written to the file `fd` since the last look; the file is emptied.
std::string take_written(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), size);
  EXPECT_EQ(::ftruncate(fd, 0), 0);
  ::lseek(fd, 0, SEEK_SET);
  return bytes;
}

TEST(TerminalStream, EachByteAsTheScreenShowsIt) {
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"glyphs of code page 437", "A\xdc\x01\x80~", "A▄☺Ç~"},
      {"code 0 as a blank", std::string("a\0b", 3), "a b"},
      {"line ends and tabs as they are", "a\r\nb\tc\r\n", "a\r\nb\tc\r\n"},
      {"escape sequences as glyphs that act on nothing",
       "\x1b]2;x\x1b[2J\x9b"
       "1m",
       "←]2;x←[2J¢1m"},
      {"cursor codes left out",
       "a\x0b\x0c\x1c\x1d\x1e\x1f"
       "b",
       "ab"},
      {"bells closer together than a frame as one", "\a\ax\a", "\ax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TerminalOutput terminal;
    start_terminal(terminal, ::fileno(file), Console{});
    StreamOutput stream;
    stream.pending = c.bytes;
    present_stream(terminal, stream, true);
    EXPECT_EQ(take_written(terminal.fd), c.text);
    EXPECT_EQ(stream.pending, "");
    std::fclose(file);
  }
}

TEST(TerminalStream, WrittenWhenDueOrOnce64KiBHaveGathered) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  TerminalOutput terminal;
  start_terminal(terminal, ::fileno(file), Console{});
  StreamOutput stream;
  const std::int64_t before = monotonic_ms();
  stream.pending = "first";
  present_stream(terminal, stream, false);
  EXPECT_EQ(take_written(terminal.fd), "first");
  EXPECT_GE(terminal.next_frame_ms, before + 33) << "the next write is due 33 ms on";

  terminal.next_frame_ms = kNotDue;
  stream.pending = std::string(64 * 1024 - 1, 'x');
  present_stream(terminal, stream, false);
  EXPECT_EQ(take_written(terminal.fd), "") << "written before it was due";
  stream.pending += 'y';
  present_stream(terminal, stream, false);
  EXPECT_EQ(take_written(terminal.fd), std::string(64 * 1024 - 1, 'x') + "y");

  terminal.next_frame_ms = kNotDue;
  stream.pending = "last";
  present_stream(terminal, stream, true);
  EXPECT_EQ(take_written(terminal.fd), "last");
  std::fclose(file);
}

TEST(AttachDisplay, TheScreenOnATerminalThatHoldsItElseTheStream) {
  const struct {
    unsigned short rows, columns;
    DisplayKind kind;
  } cases[] = {
      {25, 80, DisplayKind::terminal},        {30, 100, DisplayKind::terminal},
      {24, 80, DisplayKind::terminal_stream}, {25, 79, DisplayKind::terminal_stream},
      {20, 70, DisplayKind::terminal_stream}, {24, 200, DisplayKind::terminal_stream},
      {0, 0, DisplayKind::terminal},  // a size that cannot be told
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    winsize size{};
    size.ws_row = c.rows;
    size.ws_col = c.columns;
    ASSERT_EQ(::ioctl(pty.slave, TIOCSWINSZ, &size), 0);
    Display display;
    attach_display(display, pty.slave);
    EXPECT_EQ(display.kind, c.kind);
    EXPECT_EQ(display.terminal.fd, pty.slave);
    EXPECT_EQ(display.stream.fd, -1) << "the stream writes to the terminal itself";
  }
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Display display;
  attach_display(display, ends[1]);
  EXPECT_EQ(display.kind, DisplayKind::stream);
  EXPECT_EQ(display.stream.fd, ends[1]);
  ::close(ends[0]);
  ::close(ends[1]);
}

// ---- the key prompt's keyboard

TEST(WaitForKey, DiscardsTypedAheadTakesOneKeyWithoutEchoAndRestoresTheMode) {
  // Ctrl-Z and Ctrl-S would suspend the process or hold the terminal's output in the
  // terminal's usual mode; at the prompt they are keys like any other.
  const struct {
    const char* what;
    std::string_view key;
  } cases[] = {
      {"an arrow key, three bytes", "\x1b[A"},
      {"Ctrl-Z", "\x1a"},
      {"Ctrl-S", "\x13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before;
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    ASSERT_TRUE(before.c_lflag & ISIG);
    ASSERT_TRUE(before.c_iflag & IXON);
    ASSERT_EQ(before.c_cc[VSUSP], '\x1a');
    ASSERT_EQ(before.c_cc[VSTOP], '\x13');
    pty.type("typed ahead");
    pty.screen_bytes();  // its echo, from before the prompt

    std::atomic<bool> done = false;
    std::thread prompt([&] {
      wait_for_key(pty.slave);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(done) << "a key typed ahead ended the prompt";
    termios during;
    ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
    EXPECT_EQ(during.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_FALSE(during.c_iflag & IXON);

    pty.type(c.key);
    for (int i = 0; i < 300 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done) << "the key did not reach the prompt";
    if (!done) pty.type("x");
    prompt.join();

    termios after;
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(same_mode(before, after));
    EXPECT_TRUE(after.c_lflag & ECHO);
    int left = -1;
    ASSERT_EQ(::ioctl(pty.slave, FIONREAD, &left), 0);
    EXPECT_EQ(left, 0) << "the rest of the key was left for the shell";
    EXPECT_EQ(pty.screen_bytes(), "") << "the key was echoed";
    // Output still flows: the key did not hold the terminal. Without waiting, in case it did.
    ASSERT_EQ(::fcntl(pty.slave, F_SETFL, ::fcntl(pty.slave, F_GETFL) | O_NONBLOCK), 0);
    EXPECT_EQ(::write(pty.slave, "shown", 5), 5);
    EXPECT_EQ(pty.screen_bytes(), "shown");
  }
}

TEST(WaitForKey, ReturnsAtOnceWithoutATerminalAndReadsNothing) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "keys", 4), 4);
  const auto start = std::chrono::steady_clock::now();
  wait_for_key(ends[0]);
  const auto took = std::chrono::steady_clock::now() - start;
  // A terminal's prompt pauses 100 ms before it even waits for a key.
  EXPECT_LT(took, std::chrono::milliseconds(80));
  int left = -1;
  ASSERT_EQ(::ioctl(ends[0], FIONREAD, &left), 0);
  EXPECT_EQ(left, 4) << "input that is not a terminal was read or discarded";
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tarnwick

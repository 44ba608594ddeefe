// The console model (cursor, pending wrap, fit rule, region, control codes) and its stream.
#include "app/console.h"

#include <gtest/gtest.h>

#include <string>

#include <vector>
#include "io/run_error.h"
#include "test_util.h"

namespace tarnwick {
namespace {

Console fresh() {
  Console c;
  clear_screen(c);
  return c;
}

std::string row(const Console& c, int r) {
  return row_text(c, r);
}

std::string padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(FitRule, PieceThatDoesNotFitStartsOnTheNextRow) {
  Console c = fresh();
  move_cursor(c, 3, 60);
  put_text(c, std::string(30, 'x'));
  EXPECT_EQ(c.row, 4);
  EXPECT_EQ(c.column, 31);
  EXPECT_EQ(row(c, 4), padded(std::string(30, 'x')));
}

TEST(FitRule, ExactFitLeavesThePendingWrap) {
  Console c = fresh();
  move_cursor(c, 3, 51);
  put_text(c, std::string(30, 'x'));
  EXPECT_EQ(c.row, 3);
  EXPECT_EQ(c.column, kPendingWrap);
  EXPECT_EQ(cursor_row(c), 4);
  end_line(c);
  EXPECT_EQ(c.row, 4);
  EXPECT_EQ(c.column, 1);
}

TEST(FitRule, LongPieceWrapsAndLongPiecesStartRows) {
  Console c = fresh();
  put_text(c, std::string(100, 'y'));
  EXPECT_EQ(row(c, 1), std::string(80, 'y'));
  EXPECT_EQ(row(c, 2), padded(std::string(20, 'y')));
  // A piece of 256 characters or more starts a row of its own unless the cursor is at column 1.
  Console d = fresh();
  put_text(d, "ab");
  put_text(d, std::string(256, 'z'));
  EXPECT_EQ(row(d, 1), padded("ab"));
  EXPECT_EQ(row(d, 2), std::string(80, 'z'));
  put_text(d, "");
  EXPECT_EQ(d.row, 5);
  EXPECT_EQ(d.column, 17);
}

TEST(EndLine, ScrollsOnlyTheRegion) {
  Console c = fresh();
  for (int r = 1; r <= 25; ++r) {
    move_cursor(c, r == 25 ? 25 : r, 1);
    put_text(c, "row " + std::to_string(r));
  }
  set_scroll_region(c, 8, 22);
  move_cursor(c, 22, 5);
  end_line(c);
  EXPECT_EQ(c.row, 22);
  EXPECT_EQ(c.column, 1);
  EXPECT_EQ(row(c, 7), padded("row 7"));
  EXPECT_EQ(row(c, 8), padded("row 9"));
  EXPECT_EQ(row(c, 21), padded("row 22"));
  EXPECT_EQ(row(c, 22), padded(""));
  EXPECT_EQ(row(c, 23), padded("row 23"));
  EXPECT_EQ(row(c, 25), padded("row 25"));
  // Below the region, a line end goes to the region's bottom row and scrolls.
  move_cursor(c, 25, 1);
  end_line(c);
  EXPECT_EQ(c.row, 22);
  EXPECT_EQ(row(c, 8), padded("row 10"));
}

TEST(CursorRow, PendingWrap) {
  Console c = fresh();
  move_cursor(c, 13, 71);
  put_text(c, "0123456789");
  EXPECT_EQ(cursor_row(c), 14);
  move_cursor(c, 24, 71);
  put_text(c, "0123456789");
  EXPECT_EQ(cursor_row(c), 24);  // the region's bottom row: nothing scrolls
  EXPECT_EQ(c.row, 24);
}

TEST(TabTo, DrawsSpacesEndingTheLineWhenBeyond) {
  Console c = fresh();
  tab_to(c, 14);
  EXPECT_EQ(c.column, 14);
  put_text(c, "x");
  move_cursor(c, 2, 20);
  tab_to(c, 14);
  EXPECT_EQ(c.row, 3);
  EXPECT_EQ(c.column, 14);
  tab_to(c, 94);  // the same column, counted past the row's end
  EXPECT_EQ(c.column, 14);
  tab_to(c, -3);
  EXPECT_EQ(c.row, 4);
  EXPECT_EQ(c.column, 1);
}

TEST(ControlCodes, ActedOnOrDrawn) {
  Console c = fresh();
  put_text(c, std::string("a\0b", 3));
  EXPECT_EQ(row(c, 1).substr(0, 3), "a b");
  EXPECT_EQ(c.cells[0][1], 0);  // code 0 is kept as its (blank) glyph
  put_text(c, "\tc");
  EXPECT_EQ(row(c, 1).substr(0, 10), "a b     c ");
  put_text(c, "\x08\x1b\x7f\xdb");
  EXPECT_EQ(row(c, 1).substr(9, 4), "\x08\x1b\x7f\xdb");
  put_text(c, "\rd\ne");
  EXPECT_EQ(row(c, 2), padded("d"));
  EXPECT_EQ(row(c, 3), padded("e"));
  put_text(c, "\x1c\x1c\x1d");  // right, right, left
  EXPECT_EQ(c.column, 3);
  put_text(c, "\x1e\x1e\x1f");  // up, up, down
  EXPECT_EQ(c.row, 2);
  put_text(c, "\x0b");  // to the region's top
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.column, 1);
  put_text(c, "\x0c");  // blanks the region
  EXPECT_EQ(row(c, 1), padded(""));
  EXPECT_EQ(row(c, 2), padded(""));
}

TEST(ControlCodes, TabAtLastStopsAndPendingWrap) {
  Console c = fresh();
  move_cursor(c, 1, 75);
  put_text(c, "\t");
  EXPECT_EQ(c.column, kPendingWrap);
  put_text(c, "\t");  // wraps, then to column 9 of the next row
  EXPECT_EQ(c.row, 2);
  EXPECT_EQ(c.column, 9);
}

TEST(MoveCursor, LimitsRaiseIllegalFunctionCall) {
  Console c = fresh();
  set_scroll_region(c, 8, 22);
  EXPECT_EQ(c.row, 8);
  using testing::error_of;
  EXPECT_EQ(error_of([&] { move_cursor(c, 7, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { move_cursor(c, 23, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { move_cursor(c, 10, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { move_cursor(c, 25, 1); }), 0);
  EXPECT_EQ(error_of([&] { move_cursor(c, std::nullopt, 5); }), 0);
  EXPECT_EQ(c.row, 25);
  EXPECT_EQ(c.column, 5);
  EXPECT_EQ(error_of([&] { set_scroll_region(c, 5, 4); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { set_scroll_region(c, 1, 26); }), kIllegalFunctionCall);
  EXPECT_EQ(c.top, 8);
  EXPECT_EQ(c.row, 25);
}

Console stream() {
  Console c;
  c.output = ConsoleOutput::stream;
  return c;
}

TEST(Stream, BytesAndLineEnds) {
  Console c = stream();
  clear_screen(c);
  move_cursor(c, 12, 17);
  set_scroll_region(c, 8, 22);
  put_text(c, "a\rb\nc");
  put_line(c, std::string("\x07\x1b\0", 3));
  EXPECT_EQ(c.pending, std::string("a\r\nb\r\nc\x07\x1b\0\r\n", 12));
}

TEST(Stream, ColumnsOfTheStreamsOwnLine) {
  Console c = stream();
  tab_to(c, 14);
  put_text(c, "x");
  tab_to(c, 14);  // beyond: a line end first
  EXPECT_EQ(c.pending, std::string(13, ' ') + "x\r\n" + std::string(13, ' '));
  c.pending.clear();
  // The bell and cursor codes leave the column; a tab moves it to the next stop.
  put_text(c, "\x07\x1c\x1d\x1e\x1f\x0b\x0c\t");
  EXPECT_EQ(c.stream_column, 17);
  put_text(c, std::string(64, 'y'));  // 64 columns left: fits
  put_text(c, "z");                   // none left: a new line
  EXPECT_EQ(c.pending.substr(c.pending.size() - 3), "\r\nz");
  EXPECT_EQ(c.stream_column, 2);
}

std::string streamed(const std::vector<std::string>& pieces) {
  Console console;
  console.output = ConsoleOutput::stream;  // fd -1: the bytes stay in `pending`
  for (const std::string& piece : pieces)
    put_text(console, piece);
  return console.pending;
}

TEST(ConsoleStreamTest, BytesAndColumns) {
  const std::string seventy(70, 'x'), ten(10, 'y');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string bytes;
  } cases[] = {
      {"plain text", {"abc", "def"}, "abcdef"},
      {"line ends become CR LF", {"ab\ncd\re"}, "ab\r\ncd\r\ne"},
      {"bell, form feed and cursor bytes go out without moving the column",
       {"a\x07\x0b\x0c\x1c\x1d\x1e\x1f" + std::string(78, 'b'), "c"},
       "a\x07\x0b\x0c\x1c\x1d\x1e\x1f" + std::string(78, 'b') + "c"},
      {"high bytes and other control bytes are text", {"\x80\xff\x01\x1b"}, "\x80\xff\x01\x1b"},
      {"a piece that fits the rest of the row", {seventy, ten}, seventy + ten},
      {"a piece that does not fit starts a new row",
       {seventy, ten + "z"},
       seventy + "\r\n" + ten + "z"},
      {"a tab moves to the next stop",
       {"ab\t" + std::string(72, 'c'), "d"},
       "ab\t" + std::string(72, 'c') + "\r\nd"},
      {"the column starts again after a line end inside a piece",
       {seventy + "\n" + seventy, ten},
       seventy + "\r\n" + seventy + ten},
  };
  for (const Case& c : cases)
    EXPECT_EQ(streamed(c.pieces), c.bytes) << c.what;
}

}  // namespace
}  // namespace tarnwick

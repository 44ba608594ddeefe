// The console model (cursor, pending wrap, fit rule, region, control codes), the stream
// output, and the display that hands each operation to both.
#include "app/console.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/stream_output.h"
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

// ---- the model

TEST(ByteAction, TheActingBytesAndNoOthers) {
  const std::map<int, ByteAction> acting = {
      {7, ByteAction::bell},        {9, ByteAction::tab},           {10, ByteAction::line_end},
      {11, ByteAction::region_top}, {12, ByteAction::blank_region}, {13, ByteAction::line_end},
      {28, ByteAction::right},      {29, ByteAction::left},         {30, ByteAction::up},
      {31, ByteAction::down},
  };
  for (int code = 0; code < 256; ++code) {
    const auto it = acting.find(code);
    const ByteAction want = it == acting.end() ? ByteAction::glyph : it->second;
    EXPECT_EQ(static_cast<int>(byte_action(static_cast<std::uint8_t>(code))),
              static_cast<int>(want))
        << "code " << code;
  }
}

TEST(GlyphRun, EndsAtTheFirstActingByte) {
  // Around the eight-byte words it is read in, with codes below 32 that do not act (0, 1,
  // 27), a space after code 0 and high bytes in between.
  const std::string filler("a\0 \xe9\x1bz\x01 ", 8);
  for (std::size_t length = 0; length <= 26; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {  // `at` == `length`: none acts
      for (const char acting : {'\x07', '\x09', '\x0a', '\x0d', '\x1c', '\x1f'}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
          text += filler[i % filler.size()];
        if (at < length) text[at] = acting;
        ASSERT_EQ(glyph_run(text), at) << "length " << length << ", code " << int{acting};
      }
    }
  }
  EXPECT_EQ(glyph_run(std::string(100, '\xff') + "\t"), 100u);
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

TEST(EndLine, ManyScrollsKeepTheRegionInOrder) {
  Console c = fresh();
  for (int r = 1; r <= 24; ++r)
    put_line(c, "fixed " + std::to_string(r));
  set_scroll_region(c, 8, 22);
  for (int n = 1; n <= 100; ++n)
    put_line(c, "line " + std::to_string(n));
  for (int r = 1; r <= 7; ++r)
    EXPECT_EQ(row(c, r), padded("fixed " + std::to_string(r + 1))) << r;  // scrolled once
  // The last 14 lines, then the blank row the cursor stands on.
  for (int r = 8; r <= 21; ++r)
    EXPECT_EQ(row(c, r), padded("line " + std::to_string(r - 21 + 100))) << r;
  EXPECT_EQ(row(c, 22), padded(""));
  EXPECT_EQ(row(c, 23), padded("fixed 24"));
  // A region of one row is blanked by every line end.
  set_scroll_region(c, 25, 25);
  put_line(c, "gone");
  EXPECT_EQ(row(c, 25), padded(""));
  EXPECT_EQ(row(c, 24), padded(""));
  EXPECT_EQ(row(c, 23), padded("fixed 24"));
  EXPECT_EQ(c.row, 25);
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
  EXPECT_EQ(row_cells(c, 1)[1], 0);  // code 0 is kept as its (blank) glyph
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

TEST(ControlCodes, BellsAndClearsAreCountedForTheOutputs) {
  Console c = fresh();
  put_line(c, "kept");
  move_cursor(c, 5, 10);
  put_text(c, "\a\a");
  EXPECT_EQ(c.bells, 2u);
  EXPECT_EQ(c.row, 5);
  EXPECT_EQ(c.column, 10);  // a bell draws nothing and moves nothing
  EXPECT_EQ(row(c, 1), padded("kept"));
  EXPECT_EQ(row(c, 5), padded(""));
  EXPECT_EQ(c.clears, 1u);
  clear_screen(c);
  EXPECT_EQ(c.clears, 2u);
  EXPECT_EQ(c.bells, 2u);
  EXPECT_EQ(row(c, 1), padded(""));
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

// ---- the stream output

TEST(Stream, ColumnsOfTheStreamsOwnLine) {
  StreamOutput s;
  tab_to(s, 14);
  put_text(s, "x");
  tab_to(s, 14);  // beyond: a line end first
  EXPECT_EQ(s.pending, std::string(13, ' ') + "x\r\n" + std::string(13, ' '));
  s.pending.clear();
  // The bell and cursor codes leave the column; a tab moves it to the next stop.
  put_text(s, "\x07\x1c\x1d\x1e\x1f\x0b\x0c\t");
  EXPECT_EQ(s.column, 17);
  put_text(s, std::string(64, 'y'));  // 64 columns left: fits
  put_text(s, "z");                   // none left: a new line
  EXPECT_EQ(s.pending.substr(s.pending.size() - 3), "\r\nz");
  EXPECT_EQ(s.column, 2);
}

TEST(Stream, BytesAndColumns) {
  const std::string seventy(70, 'x'), ten(10, 'y');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string bytes;
    int column;  // the stream's column after the last piece
  } cases[] = {
      {"plain text", {"abc", "def"}, "abcdef", 7},
      {"line ends become CR LF", {"ab\ncd\re"}, "ab\r\ncd\r\ne", 2},
      {"bell, form feed and cursor bytes go out without moving the column",
       {"a\x07\x0b\x0c\x1c\x1d\x1e\x1f" + std::string(78, 'b'), "c"},
       "a\x07\x0b\x0c\x1c\x1d\x1e\x1f" + std::string(78, 'b') + "c",
       kPendingWrap},
      {"high bytes and other control bytes are text", {"\x80\xff\x01\x1b"}, "\x80\xff\x01\x1b", 5},
      {"a piece that fits the rest of the row", {seventy, ten}, seventy + ten, kPendingWrap},
      {"a piece that does not fit starts a new row",
       {seventy, ten + "z"},
       seventy + "\r\n" + ten + "z",
       12},
      {"a tab moves to the next stop",
       {"ab\t" + std::string(72, 'c'), "d"},
       "ab\t" + std::string(72, 'c') + "\r\nd",
       2},
      {"a tab from column 72 goes to column 73: eight more columns fit",
       {std::string(71, 'a'), "\t", std::string(8, 'b')},
       std::string(71, 'a') + "\t" + std::string(8, 'b'),
       kPendingWrap},
      {"a tab from column 73 goes to the pending wrap: nothing more fits",
       {std::string(72, 'a'), "\t", "d"},
       std::string(72, 'a') + "\t\r\nd",
       2},
      {"the column starts again after a line end inside a piece",
       {seventy + "\n" + seventy, ten},
       seventy + "\r\n" + seventy + ten,
       kPendingWrap},
      {"a line longer than the screen: the column passes 80",
       {std::string(300, 'w'), "v"},
       std::string(300, 'w') + "\r\nv",
       2},
  };
  for (const Case& c : cases) {
    StreamOutput stream;  // fd -1: the bytes stay in `pending`
    for (const std::string& piece : c.pieces)
      put_text(stream, piece);
    EXPECT_EQ(stream.pending, c.bytes) << c.what;
    EXPECT_EQ(stream.column, c.column) << c.what;
  }
}

TEST(Stream, GathersUpTo64KiBThenWrites) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StreamOutput s;
  s.fd = ::fileno(file);
  const auto written = [&] {
    struct stat st {};
    EXPECT_EQ(::fstat(s.fd, &st), 0);
    return static_cast<std::size_t>(st.st_size);
  };
  const std::string line(98, 'l');  // 100 bytes with its line end
  std::string sent;
  while (sent.size() + 100 < 64 * 1024) {
    put_text(s, line);
    end_line(s);
    sent += line + "\r\n";
  }
  EXPECT_EQ(written(), 0u) << "written before 64 KiB were gathered";
  EXPECT_EQ(s.pending, sent);
  put_text(s, line);  // passes 64 KiB
  sent += line;
  EXPECT_EQ(written(), sent.size());
  EXPECT_EQ(s.pending, "");
  end_line(s);
  sent += "\r\n";
  flush_stream(s);
  EXPECT_EQ(s.pending, "");
  std::string got(written(), '\0');
  std::rewind(file);  // nothing was read or written through the FILE itself
  EXPECT_EQ(std::fread(got.data(), 1, got.size(), file), sent.size());
  EXPECT_EQ(got, sent);
  std::fclose(file);
}

// ---- the display: the model and the output in use

using testing::stream_display;

TEST(Display, CursorAndRegionMeanNothingOnAStream) {
  Display d = stream_display();
  clear_screen(d);
  move_cursor(d, 12, 17);
  set_scroll_region(d, 8, 22);
  put_text(d, "a\rb\nc");
  put_line(d, std::string("\x07\x1b\0", 3));
  EXPECT_EQ(d.stream.pending, std::string("a\r\nb\r\nc\x07\x1b\0\r\n", 12));
  // The model took every operation all the same.
  EXPECT_EQ(row(d.model, 8), padded("a"));
  EXPECT_EQ(row(d.model, 10), padded("c\x1b "));
  EXPECT_EQ(d.model.bells, 1u);
  EXPECT_EQ(d.model.row, 11);
}

TEST(Display, ModelAndStreamEachPlaceByTheirOwnColumn) {
  Display d = stream_display();
  clear_screen(d);
  move_cursor(d, 3, 60);
  put_text(d, std::string(30, 'x'));  // does not fit the model's row 3; fits the stream's line
  EXPECT_EQ(d.stream.pending, std::string(30, 'x'));
  EXPECT_EQ(row(d.model, 4), padded(std::string(30, 'x')));
  move_cursor(d, 6, 1);
  put_text(d, std::string(60, 'z'));  // fits the model's row 6; not the stream's line
  EXPECT_EQ(d.stream.pending, std::string(30, 'x') + "\r\n" + std::string(60, 'z'));
  EXPECT_EQ(row(d.model, 6), padded(std::string(60, 'z')));
  tab_to(d, 70);
  EXPECT_EQ(d.stream.pending.substr(d.stream.pending.size() - 10), "z" + std::string(9, ' '));
  EXPECT_EQ(d.stream.column, 70);
  EXPECT_EQ(d.model.column, 70);
}

// Pieces of glyphs only, which the display hands on without the byte-by-byte path.
TEST(Display, GlyphPiecesPlacedByTheFitRule) {
  const struct {
    const char* what;
    int column;  // of the model's row 3, and of the stream's line
    std::size_t length;
    int row, model_column;  // where the model's cursor ends
    bool stream_line_end;   // whether the stream ends its line first
  } cases[] = {
      {.what = "fits the rest of the row exactly",
       .column = 60,
       .length = 21,
       .row = 3,
       .model_column = kPendingWrap,
       .stream_line_end = false},
      {.what = "one too many: a new line",
       .column = 60,
       .length = 22,
       .row = 4,
       .model_column = 23,
       .stream_line_end = true},
      {.what = "from column 1 a long piece wraps",
       .column = 1,
       .length = 100,
       .row = 4,
       .model_column = 21,
       .stream_line_end = false},
      {.what = "the last column",
       .column = 80,
       .length = 1,
       .row = 3,
       .model_column = kPendingWrap,
       .stream_line_end = false},
      {.what = "256 or more: a new line, then wrapped",
       .column = 2,
       .length = 256,
       .row = 7,
       .model_column = 17,
       .stream_line_end = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Display d = stream_display();
    clear_screen(d);
    move_cursor(d, 3, c.column);
    d.stream.column = c.column;
    put_text(d, std::string(c.length, 'g'));
    EXPECT_EQ(d.model.row, c.row);
    EXPECT_EQ(d.model.column, c.model_column);
    EXPECT_EQ(d.stream.pending, (c.stream_line_end ? "\r\n" : "") + std::string(c.length, 'g'));
    EXPECT_EQ(d.stream.column, (c.stream_line_end ? 1 : c.column) + static_cast<int>(c.length));
    // The glyphs fill the cells from where the piece started, row after row.
    const int first_row = c.stream_line_end ? 4 : 3;
    const int first_column = c.stream_line_end ? 1 : c.column;
    std::string drawn = row(d.model, first_row).substr(static_cast<std::size_t>(first_column - 1));
    for (int r = first_row + 1; r <= c.row; ++r)
      drawn += row(d.model, r);
    EXPECT_EQ(drawn.substr(0, c.length), std::string(c.length, 'g'));
    EXPECT_EQ(drawn.find_first_not_of('g'),
              c.length == drawn.size() ? std::string::npos : c.length);
  }
}

TEST(Display, TheModelAloneWritesNothing) {
  Display d;
  clear_screen(d);
  put_line(d, "only in the model");
  tab_to(d, 10);
  flush_display(d);
  EXPECT_EQ(d.stream.pending, "");
  EXPECT_EQ(row(d.model, 1), padded("only in the model"));
  EXPECT_EQ(d.model.column, 10);
}

}  // namespace
}  // namespace tarnwick

// The console's stream output, for redirected standard output: the bytes it writes and
// the column it keeps for the fit rule, with plain text and the bytes it acts on mixed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console.h"

namespace tarnwick {
namespace {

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

// A plain reference of the line rules of a regular file, one byte at a time over the whole
// file held in memory, for the fuzz targets to hold the real reader to. It is written for clarity,
// not speed, and shares no code with the reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::fuzz {

inline constexpr std::size_t kLongestLine = 32767;

struct LineModel {
  std::string_view data;
  std::size_t start = 0;  // where the text begins: past a UTF-8 byte-order mark
  std::size_t pos = 0;
  bool end = false;

  explicit LineModel(std::string_view bytes) : data(bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) start = pos = 3;
  }

  // The next byte, or -1 at the end of the data or at the end-of-file mark.
  int look() const {
    if (pos == data.size() || data[pos] == 26) return -1;
    return static_cast<unsigned char>(data[pos]);
  }

  /// The next line, or the failure code: 62 past the end, 5 for a line over the limit.
  struct Result {
    std::string line;
    int code = 0;
  };

  Result read_line() {
    if (end || look() == -1) {
      end = true;
      return {"", 62};
    }
    Result r;
    for (;;) {
      const int c = look();
      if (c == -1) {
        end = true;
        return r;
      }
      ++pos;
      if (c == 0) continue;
      // A carriage return ends the line, taking a line feed right after it along; any
      // other line feed ends a line by itself.
      if (c == '\n') return r;
      if (c == '\r') {
        if (look() == '\n') ++pos;
        return r;
      }
      r.line.push_back(static_cast<char>(c));
      if (r.line.size() > kLongestLine) return {"", 5};
    }
  }

  bool at_end() {
    if (!end && look() == -1) end = true;
    return end;
  }

  void rewind() {
    pos = start;
    end = false;
  }

  /// Every line, read while at_end is false; nullopt when a line is over the limit.
  std::optional<std::vector<std::string>> all_lines() {
    std::vector<std::string> lines;
    while (!at_end()) {
      Result r = read_line();
      if (r.code != 0) return std::nullopt;
      lines.push_back(std::move(r.line));
    }
    return lines;
  }
};

}  // namespace tarnwick::fuzz

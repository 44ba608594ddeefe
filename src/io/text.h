// The text rules: how the program searches, cuts, trims, upper-cases, compares and joins
// text. Text is 8-bit bytes; positions count from 1 and 0 means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

/// The longest text value, in bytes.
inline constexpr std::size_t kMaxTextLength = 32767;

/// Position of the first `pattern` in `text` at or after `start`, or 0. start < 1 raises
/// Illegal function call.
int find_text(std::string_view text, std::string_view pattern, int start = 1);

/// The first n bytes of `text` (all of it when n is at least its length). n < 0 raises Illegal
/// function call.
/// The result views `text`.
std::string_view left_text(std::string_view text, int n);

/// The bytes of `text` from position p on (empty beyond its end). p < 1 raises Illegal
/// function call.
/// The result views `text`.
std::string_view text_from(std::string_view text, int p);

/// `text` without its leading spaces (code 32 only). The result views `text`.
std::string_view trim_leading(std::string_view text);

/// `text` without its trailing spaces (code 32 only). The result views `text`.
std::string_view trim_trailing(std::string_view text);

/// `c` with a to z turned into A to Z; every other byte unchanged.
constexpr char upper_char(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with a to z turned into A to Z; every other byte unchanged.
std::string upper_case(std::string_view text);

/// True when `a` and `b` are equal but for the case of a to z: the same length, and bytes
/// of 128 and above the same bytes. Inline, for the name search's inner loops.
inline bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  }
  return true;
}

/// `a` followed by `b`. A result over 32,767 bytes raises Illegal function call;
/// no memory for it raises Out of string space.
std::string join_text(std::string_view a, std::string_view b);

/// The one-byte text of `code`. A code outside 0 to 255 raises Illegal function call.
std::string char_text(int code);

}  // namespace tarnwick

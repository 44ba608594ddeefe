// The text rules over byte strings.
#include "io/text.h"

#include <new>

#include "io/run_error.h"

namespace tarnwick {

int find_text(std::string_view text, std::string_view pattern, int start) {
  if (start < 1) throw_run_error(kIllegalFunctionCall);
  if (text.empty()) return 0;
  const auto from = static_cast<std::size_t>(start - 1);
  if (pattern.empty()) return from < text.size() ? start : 0;
  if (from >= text.size()) return 0;
  const std::size_t at = text.find(pattern, from);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

std::string_view left_text(std::string_view text, int n) {
  if (n < 0) throw_run_error(kIllegalFunctionCall);
  return text.substr(0, static_cast<std::size_t>(n));
}

std::string_view text_from(std::string_view text, int p) {
  if (p < 1) throw_run_error(kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(p - 1);
  return from >= text.size() ? std::string_view() : text.substr(from);
}

std::string_view trim_leading(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trim_trailing(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = upper_char(c);
  return result;
}

std::string join_text(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) throw_run_error(kIllegalFunctionCall);
  try {
    std::string result;
    result.reserve(a.size() + b.size());
    result.append(a);
    result.append(b);
    return result;
  } catch (const std::bad_alloc&) {
    throw_run_error(kOutOfStringSpace);
  }
}

std::string char_text(int code) {
  if (code < 0 || code > 255) throw_run_error(kIllegalFunctionCall);
  return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

}  // namespace tarnwick

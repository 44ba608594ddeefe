// Classifying and cutting listing lines.
#include "dupe/listing.h"

#include "io/text.h"

namespace tarnwick {
namespace {

// The characters before the first `mark`, or all of `text` when it holds none.
std::string_view before_first(std::string_view text, std::string_view mark) {
  const int at = find_text(text, mark);
  return at == 0 ? text : left_text(text, at - 1);
}

}  // namespace

std::string listing_path(std::string_view prefix) {
  return join_text(prefix, kListingName);
}

bool is_entry_line(std::string_view line) {
  const std::string_view first = left_text(line, 1);
  return !(first == " " || first == "\t" || first == "-" || first.empty() || first == "\f");
}

std::string_view first_word(std::string_view line) {
  return before_first(line, " ");
}

std::string_view base_name(std::string_view line) {
  return before_first(first_word(line), ".");
}

std::string_view index_key(std::string_view line) {
  return before_first(line, ".");
}

}  // namespace tarnwick

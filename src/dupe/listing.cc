// Classifying and cutting listing lines.
#include "dupe/listing.h"

#include "io/text.h"

namespace tarnwick {
namespace {

constexpr std::string_view kTar = ".TAR";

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
  // A name that holds spaces is quoted, as listings of long names write it.
  if (line.starts_with('"')) {
    const std::size_t closing = line.find('"', 1);
    if (closing != std::string_view::npos) return line.substr(1, closing - 1);
  }
  return before_first(line, " ");
}

std::string_view base_name(std::string_view name) {
  // What follows a tab is description, so only the dots before it tell a long name (one
  // with several dots) from a DOS name, which holds one at most and is cut at it.
  const std::size_t first = name.find('.');
  if (first == std::string_view::npos) return name;
  const std::size_t second = name.find('.', first + 1);
  if (second == std::string_view::npos) return name.substr(0, first);
  const std::size_t tab = name.find('\t');
  if (tab < second) return name.substr(0, first);
  const std::size_t last = name.substr(0, tab).rfind('.');
  const std::string_view base = name.substr(0, last);
  if (base.size() > kTar.size() && same_folded(base.substr(base.size() - kTar.size()), kTar)) {
    return base.substr(0, base.size() - kTar.size());
  }
  return base;
}

}  // namespace tarnwick

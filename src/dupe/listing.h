// Area listings (Files.bbs): where a listing lies, which of its lines describe files, and
// the fields the readers cut from such a line.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

/// The name of every area's listing, appended to the area's directory prefix.
inline constexpr std::string_view kListingName = "Files.bbs";

/// The listing of the area with directory prefix `prefix`: the prefix, then "Files.bbs".
std::string listing_path(std::string_view prefix);

/// False for an empty line and for one that begins with a space, a tab, "-" or a form
/// feed: headers, separators and the indented continuation lines of a description.
bool is_entry_line(std::string_view line);

/// The file name of an entry line: the characters before its first space, or the whole
/// line when it holds none.
std::string_view first_word(std::string_view line);

/// The base name of an entry line: its file name up to the name's first ".", or the whole
/// name when it holds none.
std::string_view base_name(std::string_view line);

/// The comparison key of an index line: the characters before its first ".", or the
/// whole line when it holds none.
std::string_view index_key(std::string_view line);

}  // namespace tarnwick

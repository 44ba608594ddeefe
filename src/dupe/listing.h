// Area listings (Files.bbs): where a listing lies, which of its lines describe files, the
// fields the readers cut from such a line, and the base name two file names are compared by.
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

/// The file name of an entry line: the bytes between its opening quote and the next one
/// when it begins with a quote that is closed; otherwise the bytes before its first space,
/// or the whole line when it holds none.
std::string_view first_word(std::string_view line);

/// The base name of a file name, the part names are compared by: before the last dot when
/// two or more stand before the name's first tab (then also without a ".tar" that ends
/// it), else before the first dot, else the whole name.
std::string_view base_name(std::string_view name);

}  // namespace tarnwick

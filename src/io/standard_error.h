// What the diagnostics on standard error need from the system: its words for an error
// number, whether two descriptors are one terminal, how a path is shown, and a plain write.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

/// The system's words for the error number `system_error` (strerror on POSIX, the message
/// of a GetLastError value on Windows); empty for 0.
std::string system_reason(int system_error);

/// The error number with which the system says that a folder on a path does not exist.
int missing_folder_error();

/// How a line of standard error ends: CR LF on Windows, whose consoles, editors and batch
/// tools take text so; a line feed elsewhere.
extern const std::string_view kErrorLineEnd;

/// True when descriptors `a` and `b` are both terminals, and the same terminal.
bool same_terminal(int a, int b);

/// A path on disk as a diagnostic shows it: a relative one with "./" before it, so that it
/// reads as taken from the current directory, unless it starts with "./" or "../" already.
std::string shown_path(std::string_view path);

/// True when a and b are the same path as the system itself reads names: on Windows either
/// separator the same and a to z in any case; elsewhere the same bytes.
bool same_path_name(std::string_view a, std::string_view b);

/// What a diagnostic says of the network share `share` ("\\SERVER\BBS") that cannot be
/// reached.
std::string unreachable_share_text(std::string_view share);

/// Writes all of `text` to `fd`, retrying short writes (to a console, as its characters);
/// false when the descriptor refuses it, or holds it up once an interrupt has come.
bool write_all(int fd, std::string_view text);

}  // namespace tarnwick

// What the shared platform rules need from each implementation, and the tables and the
// injection seam that every implementation shares. Only the platform files include this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "io/platform.h"

namespace tarnwick::platform_detail {

/// The separator placed between the parts of a resolved path.
extern const char kPathSeparator;

/// True for either separator a name may use.
inline bool is_separator(char c) {
  return c == '/' || c == '\\';
}

/// How many leading bytes of `name` name a root that is kept as written (a drive, a share,
/// the root directory); the parts after it are resolved one by one.
std::size_t root_length(std::string_view name);

/// True when a and b are equal without regard to the case of a to z.
bool same_folded(std::string_view a, std::string_view b);

/// True when the system matches names without regard to case (Windows).
extern const bool kCaseBlindNames;

/// True when something exists at `path` ("" is the current directory).
bool entry_exists(const std::string& path);

/// The entry of `dir` that equals `part` without regard to a-z case, first in byte order;
/// false when there is none.
bool find_folded(const std::string& dir, std::string_view part, std::string& found);

/// The failure code of an open refused with the errno value `err`.
int open_error_code(int err, OpenMode mode);

/// The failure code of a read or rewind refused with `err`.
int io_error_code(int err);

/// The failure code of a write refused with `err`.
int write_error_code(int err);

/// The failure code of a close refused with `err`.
int close_error_code(int err);

/// The failure code of a rename refused with `err`.
int replace_error_code(int err);

/// The first injection of `plan` for `path`: its path on disk ends with the injection's
/// path part, at a separator. Null when none matches.
const Injection* injection_for(const InjectionPlan* plan, const std::string& path);

/// Makes `file` the newly opened `handle` with identity `id`, playing `injection` (or
/// none) on it from now on.
void adopt_file(PlatformFile& file, std::intptr_t handle, const FileIdentity& id,
                const Injection* injection);

/// A read's size once the file's injection has had its say: 0 with `code` set when the
/// read is to fail.
std::size_t injected_read_size(const PlatformFile& file, std::size_t n, int& code);

/// How many of n bytes a write may take before the file's injection refuses the rest, and
/// the errno value it then refuses them with (0: none).
std::size_t injected_write_room(const PlatformFile& file, std::size_t n, int& refused);

}  // namespace tarnwick::platform_detail

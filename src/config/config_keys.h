// The keys of TARNWICK.CFG, one row each: the key's name, how a line's value is applied to
// Settings, and what a wrong value looks like. The reader and the checks of the lines both
// go by this table, so a new key is one row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace tarnwick {

/// The configuration file's name, looked up in the current directory.
inline constexpr std::string_view kConfigFileName = "TARNWICK.CFG";

/// The value stored for a setting line that holds no space.
inline constexpr std::string_view kValueError = "*Error in processing\\";

/// Where a setting line stands, for the failure that applying it may raise.
struct LinePlace {
  std::string_view file;  ///< the configuration file as the run names it
  long number = 0;        ///< the line's number, from 1
};

/// One key. A normalised line (leading spaces cut, a to z upper-cased) is the key's line
/// when it begins with `name`, whatever follows: FILE_AREAS X is a FILE_AREA line.
struct ConfigKey {
  std::string_view name;
  /// Stores `value` (the line's value, trailing spaces cut) in `settings`.
  void (*apply)(Settings& settings, const std::string& value, const LinePlace& place);
  /// What is wrong with `value` for the key `key`, as a warning; empty when nothing is.
  /// nullptr: every value will do.
  std::string (*problem)(std::string_view key, std::string_view value);
};

/// Every key, in the order they are tried.
std::span<const ConfigKey> config_keys();

/// The key whose line `line` (normalised) is, or nullptr when it is no key's.
const ConfigKey* key_of(std::string_view line);

/// The value of a normalised setting line: what follows its first space, leading spaces
/// removed; kValueError when the line holds no space.
std::string_view extract_value(std::string_view line);

/// What looks wrong in the normalised line `line` of `key`: a key joined to its value by
/// "=" or a tab, a line without a space, or a value the key does not take; empty when
/// nothing does.
std::string value_problem(const ConfigKey& key, std::string_view line);

}  // namespace tarnwick

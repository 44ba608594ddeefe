// Lines of TARNWICK.CFG that look like mistakes: a key misspelt, a key joined to its value
// by "=" or a tab, a value of the wrong shape. The configuration is read as before; these
// only bring warnings.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/warning_sink.h"

namespace tarnwick {

/// The Levenshtein distance between `a` and `b`, counted no further than `limit` + 1.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

/// Tells `warn` what looks wrong in line `number` of the configuration, `raw` as read: one
/// warning at most. Blank lines and lines that do not begin with a letter (comments) are
/// never warned about.
void check_config_line(long number, std::string_view raw, const WarningSink& warn);

}  // namespace tarnwick

// The quarantine: where an "-F" run moves the uploads it reported, for the board hosts that
// judge an upload by whether its file is still there once the check has run.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/activity_log.h"
#include "io/text_file.h"

namespace tarnwick {

/// The most suffixes tried after a taken name: FOO.ZIP.1 to FOO.ZIP.9999.
inline constexpr int kMostQuarantineSuffixes = 9999;

/// Moves into `folder` (a prefix, ending with its separator) every argument whose upload
/// `reported` marks, in argument order, when it names a regular file then; each keeps its
/// file name as the argument spells it, with ".1", ".2", ... added where the name is taken,
/// and gets its "Moved " line. Raises the failure of a move; what was moved before it stays
/// moved.
void quarantine_uploads(OpenFiles& files, ActivityLog& log, std::span<const std::string> arguments,
                        const std::vector<bool>& reported, std::string_view folder);

}  // namespace tarnwick

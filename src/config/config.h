// Reading the configuration file TARNWICK.CFG into the Settings record.
#pragma once

#include <functional>
#include <string_view>

#include "config/config_keys.h"
#include "config/settings.h"
#include "io/text_file.h"

namespace tarnwick {

/// Told of every line of the configuration as it is read: its number, from 1, and the
/// line as it stands in the file.
using ConfigLineCheck = std::function<void(long number, std::string_view raw)>;

/// Fills `settings` from the configuration file `name`. Returns false, touching nothing,
/// when the file does not exist; a 101st FILE_AREA line raises Subscript out of range.
/// Each line is shown to `check` before it is applied (see config_check.h).
bool read_config(OpenFiles& files, Settings& settings, std::string_view name = kConfigFileName,
                 const ConfigLineCheck& check = {});

}  // namespace tarnwick

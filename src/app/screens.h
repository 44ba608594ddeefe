// The fixed screens: the banner, the usage screen, the logging header and the message for
// a missing configuration file.
#pragma once

#include <string_view>

#include "app/display.h"

namespace tarnwick {

/// The title line of the banner.
inline constexpr std::string_view kTitle =
    "Duplicate File Upload Checker (Tarnwick) Version " TARNWICK_VERSION;

/// Three centred lines: the title and the maker's notice, on rows 1 to 3.
void show_banner(Display& display);

/// The command-line switches in a box and the note about the configuration file.
void show_help(Display& display);

/// "Program logging now on:", the bar, and the scrolling region at rows 8 to 22.
void show_logging_header(Display& display);

/// The two lines shown when the configuration file cannot be found.
void show_missing_config(Display& display, std::string_view name);

}  // namespace tarnwick

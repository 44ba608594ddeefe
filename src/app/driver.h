// The program driver: the course of a run from its command line to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"

namespace tarnwick {

/// What the command line asks for.
enum class Mode { usage, help, version, make, check };

/// The command tail of a platform that passes separate arguments: each argument after the
/// program's name, with one space before it.
std::string command_tail(const std::vector<std::string>& arguments);

/// The command text: the tail without its leading spaces, a to z upper-cased.
std::string command_text(std::string_view tail);

/// "-M" makes, "-C" checks; "--HELP", "-H", "-?" and "/?" ask for the usage screen,
/// "--VERSION" for the version line; anything else shows the usage screen as a mistake.
Mode select_mode(std::string_view text);

/// The version line: "tarnwick 1.00" and a line feed.
std::string version_line();

/// Runs the rebuild and/or check of the tail's mode, with `run.display` already attached,
/// and returns the exit status. Every file is closed on return; when a signal ended the
/// run, `run.interrupted_by` names it. The lines for standard error go to
/// `run.diagnostics`, and those it held are written after the last frame. The version
/// mode draws and reads nothing and returns 0; its line is the caller's to write.
int run_program(Run& run, std::string_view tail);

}  // namespace tarnwick

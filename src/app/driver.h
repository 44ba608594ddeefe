// The program driver: the course of a run from its command line to its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"

namespace tarnwick {

/// What the command line asks for.
enum class Mode { usage, help, version, make, check, hook };

/// The command tail of a platform that passes separate arguments: each argument after the
/// program's name, with one space before it.
std::string command_tail(const std::vector<std::string>& arguments);

/// The command text: the tail without its leading spaces, a to z upper-cased.
std::string command_text(std::string_view tail);

/// "-M" makes, "-C" checks; "--HELP", "-H", "-?" and "/?" ask for the usage screen,
/// "--VERSION" for the version line; anything else shows the usage screen as a mistake.
Mode select_mode(std::string_view text);

/// True when `arguments` ask for the check of uploads as they arrive: the first,
/// upper-cased, is "-F", and at least one follows; each of those names an upload.
bool is_hook_command(const std::vector<std::string>& arguments);

/// The version line: "tarnwick 1.00" and a line feed.
std::string version_line();

/// Gives `run` the process's standard streams: the display and the version line on
/// standard output, the diagnostics on standard error, the key prompt on standard input
/// (a keyboard when standard input and output are both terminals).
void attach_standard_streams(Run& run);

/// Runs what the tail asks for and returns the exit status. The version line is written
/// to `run.output_fd` at once, with nothing drawn and no file touched. Any other mode runs
/// on `run.display`, already attached: every file is closed on return; when a signal ended
/// the run, `run.interrupted_by` names it. The lines for standard error go to
/// `run.diagnostics`, and those it held are written after the last frame.
int run_program(Run& run, std::string_view tail);

/// Runs what the process's arguments ask for, as the form above does with their tail, but
/// for an "-F" command line, whose uploads are taken one by one, as given.
int run_program(Run& run, const std::vector<std::string>& arguments);

}  // namespace tarnwick

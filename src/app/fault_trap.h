// The fault trap: the one place that decides how a failure ends the run.
#pragma once

#include "app/run.h"
#include "io/run_error.h"

namespace tarnwick {

/// Ends the run for `failure`: through the trap's handler while the trap is armed and the
/// handler is not yet running, otherwise with the untrapped-failure report.
[[noreturn]] void handle_failure(Run& run, const RunError& failure);

/// The handler: a stamped line about the failure, the End line, every file closed.
[[noreturn]] void fault_trap(Run& run, const RunError& failure);

/// The report on standard output for a failure the trap did not take, every file closed,
/// and on a terminal the key prompt.
[[noreturn]] void untrapped_failure(Run& run, const RunError& failure);

/// The one-line message and location of the untrapped-failure report.
std::string untrapped_report_line(const RunError& failure, RunStep step);

}  // namespace tarnwick

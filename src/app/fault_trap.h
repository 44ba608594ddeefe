// The fault trap: whether a failure is logged as the run's last stamped line or ends the
// run with the report on standard output, and the line of that report.
#pragma once

#include <string>
#include <string_view>

#include "io/run_error.h"

namespace tarnwick {

/// Whether a failure raised now goes to the trap's handler. Both flags start false.
struct FaultTrap {
  bool armed = false;
  bool handler_running = false;  ///< set when the handler starts; never cleared
};

/// From now on, until disarmed, a failure is the handler's to log.
inline void arm_fault_trap(FaultTrap& trap) {
  trap.armed = true;
}

/// From now on, until armed again, a failure ends the run with the untrapped-failure report.
inline void disarm_fault_trap(FaultTrap& trap) {
  trap.armed = false;
}

/// True when a failure raised now is the trap's to log: armed, and its handler not yet
/// running.
inline bool trap_takes(const FaultTrap& trap) {
  return trap.armed && !trap.handler_running;
}

/// Where the run is. The untrapped-failure report names it by an address.
enum class RunStep { start, config, open_log, index, uploads, scan };

/// The address of each step in the untrapped-failure report: a fixed segment:offset pair,
/// as the board's DOS tools printed them, kept so that what sysops noted down of a report
/// still matches.
struct StepAddress {
  RunStep step;
  std::string_view address;
};
inline constexpr StepAddress kStepAddresses[] = {
    {RunStep::start, "1F3A:0000"},    {RunStep::config, "1F3A:0010"},
    {RunStep::open_log, "1F3A:0020"}, {RunStep::index, "1F3A:0030"},
    {RunStep::uploads, "1F3A:0040"},  {RunStep::scan, "1F3A:0050"},
};

/// The address of `step` in the untrapped-failure report.
std::string_view step_address(RunStep step);

/// The one-line message and location of the untrapped-failure report.
std::string untrapped_report_line(const RunError& failure, RunStep step);

}  // namespace tarnwick

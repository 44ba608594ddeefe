// The line of the untrapped-failure report and the addresses of the run's steps.
#include "app/fault_trap.h"

namespace tarnwick {

std::string_view step_address(RunStep step) {
  for (const StepAddress& entry : kStepAddresses) {
    if (entry.step == step) return entry.address;
  }
  return kStepAddresses[0].address;
}

std::string untrapped_report_line(const RunError& failure, RunStep step) {
  std::string line = failure.message;
  for (const char* piece :
       {" in ", "line ", "No line number in ", "module ", "TARNWICK", " at address "}) {
    line += piece;
  }
  return line += step_address(step);
}

}  // namespace tarnwick

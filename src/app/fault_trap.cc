// The untrapped-failure report and the addresses of the run's steps.
#include "app/fault_trap.h"

#include "app/run.h"
#include "app/terminal.h"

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

void untrapped_failure(Run& run, const RunError& failure) {
  end_line(run.display);
  put_text(run.display, untrapped_report_line(failure, run.step));
  end_line(run.display);
  // The report shows before the files are closed, however long their closing takes.
  flush_display(run.display);
  try {
    close_all(run.files);
  } catch (const RunError&) {
    // Already reporting a failure; the files are closed all the same.
  }
  if (run.keyboard) {
    end_line(run.display);
    put_text(run.display, "Hit any key to return to system");
    flush_display(run.display);
    wait_for_key(run.input_fd);
    end_line(run.display);
  }
}

}  // namespace tarnwick

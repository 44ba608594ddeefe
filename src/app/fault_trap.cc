// The fault trap's handler and the untrapped-failure report.
#include "app/fault_trap.h"

#include <cstdio>

#include "app/terminal.h"
#include "io/text.h"

namespace tarnwick {

void handle_failure(Run& run, const RunError& failure) {
  if (run.trap.armed && !run.trap.handler_running) fault_trap(run, failure);
  untrapped_failure(run, failure);
}

void fault_trap(Run& run, const RunError& failure) {
  run.trap.handler_running = true;
  // Without an open log the handler has nowhere to write; the failure itself is reported.
  if (!is_open(run.files, run.log.handle)) untrapped_failure(run, failure);
  try {
    if (failure.code == kSubscriptOutOfRange) {
      log_line(run.files, run.log, {"*Error - Upload Files.bbs exceeds 200 entries"});
    } else {
      log_line(run.files, run.log, {"* Unknown Runtime Error ", number_piece(failure.code)});
    }
    log_end(run.files, run.log, run.settings.dup_log);
    end_run(run, kExitFailed);
  } catch (const RunError& second) {
    untrapped_failure(run, second);
  }
}

std::string untrapped_report_line(const RunError& failure, RunStep step) {
  char address[16];
  std::snprintf(address, sizeof address, "1F3A:%04X", 0x10u * static_cast<unsigned>(step));
  std::string line = failure.message;
  for (const char* piece :
       {" in ", "line ", "No line number in ", "module ", "TARNWICK", " at address "}) {
    line += piece;
  }
  return line + address;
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
  throw RunEnd{kExitFailed};
}

}  // namespace tarnwick

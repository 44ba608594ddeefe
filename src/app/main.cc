// tarnwick: checks a board's uploads against the files its areas already list.
#include <csignal>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/run.h"
#include "io/platform.h"
#include "io/standard_error.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE  // Windows has none: a write to a closed pipe fails with an error there
  std::signal(SIGPIPE, SIG_IGN);
#endif
  tarnwick::catch_interrupts();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string tail = tarnwick::command_tail(arguments);
  if (tarnwick::select_mode(tarnwick::command_text(tail)) == tarnwick::Mode::version) {
    return tarnwick::write_all(1, tarnwick::version_line()) ? tarnwick::kExitDone
                                                            : tarnwick::kExitFailed;
  }
  tarnwick::Run run;
  tarnwick::attach_display(run.display, 1);
  tarnwick::attach_diagnostics(run.diagnostics, 2, 1);
  run.input_fd = 0;
  run.keyboard = tarnwick::is_terminal(0) && tarnwick::is_terminal(1);
  const int status = tarnwick::run_program(run, tail);
  if (run.interrupted_by != 0) tarnwick::die_by_signal(run.interrupted_by);
  return status;
}

// tarnwick: checks a board's uploads against the files its areas already list.
#include <csignal>
#include <string>
#include <vector>

#include "app/driver.h"
#include "io/platform.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  tarnwick::catch_interrupts();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  tarnwick::Run run;
  tarnwick::attach_display(run.display, 1);
  run.input_fd = 0;
  run.keyboard = tarnwick::is_terminal(0) && tarnwick::is_terminal(1);
  const int status = tarnwick::run_program(run, tarnwick::command_tail(arguments));
  if (run.interrupted_by != 0) tarnwick::die_by_signal(run.interrupted_by);
  return status;
}

// tarnwick: checks a board's uploads against the files its areas already list.
#include <string>
#include <vector>

#include "app/driver.h"
#include "io/platform.h"

int main(int argc, char** argv) {
  tarnwick::catch_interrupts();
  const std::vector<std::string> arguments = tarnwick::process_arguments(argc, argv);
  tarnwick::Run run;
  tarnwick::attach_standard_streams(run);
  const int status = tarnwick::run_program(run, arguments);
  if (run.interrupted_by != 0) tarnwick::die_by_signal(run.interrupted_by);
  return status;
}

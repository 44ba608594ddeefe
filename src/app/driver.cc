// The driver: the fixed order of a run's steps, and the top of the run where every way
// out ends up.
#include "app/driver.h"

#include <new>

#include "app/fault_trap.h"
#include "app/screens.h"
#include "dupe/index_builder.h"
#include "dupe/scan.h"
#include "dupe/uploads.h"
#include "io/text.h"

namespace tarnwick {
namespace {

[[noreturn]] void drive(Run& run, std::string_view tail) {
  arm_fault_trap(run.trap);
  clear_screen(run.display);
  show_banner(run.display);
  run.command_text = command_text(tail);
  const Mode mode = select_mode(run.command_text);
  if (mode == Mode::usage) {
    show_help(run.display);
    end_run(run, kExitUsage);
  }

  run.step = RunStep::config;
  if (!read_config(run.files, run.settings)) {
    show_missing_config(run.display, kConfigFileName);
    end_run(run, kExitFailed);
  }

  run.step = RunStep::open_log;
  run.log.handle = free_handle(run.files);
  open_file(run.files, run.settings.dup_log, run.log.handle, OpenMode::appending);
  show_logging_header(run.display);
  log_begin(run.files, run.log, run.settings.dup_log);

  if (mode == Mode::make) {
    run.step = RunStep::index;
    build_index(run.files, run.log, run.settings.file_index, run.settings.file_areas);
  }
  check_phase(run);
}

}  // namespace

void end_run(Run& run, int status) {
  close_all(run.files);
  throw RunEnd{status};
}

std::string command_tail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments)
    tail += " " + argument;
  return tail;
}

std::string command_text(std::string_view tail) {
  return upper_case(trim_leading(tail));
}

Mode select_mode(std::string_view text) {
  if (text == "-M") return Mode::make;
  if (text == "-C") return Mode::check;
  return Mode::usage;
}

void check_phase(Run& run) {
  run.step = RunStep::uploads;
  if (!load_uploads(run.files, run.log, run.trap, run.uploads, run.settings.upload_area,
                    run.settings.dup_log)) {
    end_run(run, kExitFailed);
  }
  run.step = RunStep::scan;
  const ScanEnd end = scan_duplicates(run.files, run.log, run.uploads, run.settings.file_index,
                                      run.settings.max_log, run.settings.dup_log);
  end_run(run, end == ScanEnd::finished ? kExitDone : kExitFailed);
}

int run_program(Run& run, std::string_view tail) {
  if (!run.log.screen) {
    run.log.screen = [&run](std::string_view piece, bool ends_line) {
      if (ends_line) {
        put_line(run.display, piece);
      } else {
        put_text(run.display, piece);
      }
    };
  }
  int status = kExitFailed;
  try {
    try {
      drive(run, tail);
    } catch (const RunError& failure) {
      handle_failure(run, failure);
    } catch (const std::bad_alloc&) {
      handle_failure(run, make_run_error(kOutOfStringSpace));
    }
  } catch (const RunEnd& end) {
    status = end.status;
  } catch (const Interrupted& interrupt) {
    // Whatever is buffered still reaches its file, so no stamped line is lost.
    run.interrupted_by = interrupt.signal;
    try {
      close_all(run.files);
    } catch (const RunError&) {
    }
  }
  flush_display(run.display);
  return status;
}

}  // namespace tarnwick

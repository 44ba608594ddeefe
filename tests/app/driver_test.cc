// The command line: the tail formed from the arguments, the command text and the mode.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(CommandLine, TailAndMode) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
  } cases[] = {
      {{"-M"}, Mode::make},      {{"-m"}, Mode::make},       {{"   -M"}, Mode::make},
      {{"-C"}, Mode::check},     {{"-c"}, Mode::check},      {{" -c"}, Mode::check},
      {{"-M "}, Mode::usage},    {{"-M", "x"}, Mode::usage}, {{"/M"}, Mode::usage},
      {{"-MC"}, Mode::usage},    {{"M"}, Mode::usage},       {{"\t-M"}, Mode::usage},
      {{}, Mode::usage},         {{""}, Mode::usage},        {{"-M\r"}, Mode::usage},
      {{"-", "M"}, Mode::usage},
  };
  for (const Case& c : cases) {
    const std::string tail = command_tail(c.arguments);
    EXPECT_EQ(select_mode(command_text(tail)), c.mode) << "[" << tail << "]";
  }
}

TEST(CommandLine, TextKeepsTrailingSpacesAndOtherBytes) {
  EXPECT_EQ(command_tail({"-m", "x"}), " -m x");
  EXPECT_EQ(command_tail({}), "");
  EXPECT_EQ(command_text("  -m x \t\xe9"), "-M X \t\xe9");
}

}  // namespace
}  // namespace tarnwick

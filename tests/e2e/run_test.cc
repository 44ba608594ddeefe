// End to end: the built tarnwick run in a scratch folder, with standard output redirected;
// the index file, the activity log (stamps masked) and the output compared byte for byte.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "own_device.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::board_out;
using testing::board_section;
using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using testing::stream_banner;
using Lines = std::vector<std::string>;

std::string masked_address(std::string text) {
  static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return std::regex_replace(text, address, " at address <addr>\r\n");
}

std::string untrapped(const std::string& message) {
  return "\r\n" + testing::report_line(message, "<addr>") + "\r\n";
}

struct RunTest : ::testing::Test {
  ScratchDir dir;

  void config(const Lines& lines) const { dir.write("TARNWICK.CFG", crlf(lines)); }
  Ran run(const std::vector<std::string>& arguments) const {
    return run_tarnwick(dir.root, arguments);
  }
  std::string log() const { return mask_stamps(dir.read("TARNWICK.LOG")); }
  // Output of a logging run: banner and header, then `body` with stamps masked.
  static std::string logging_out(const std::string& body) {
    return stream_banner() + testing::stream_logging_header() + body;
  }
};

TEST_F(RunTest, UsageScreenTouchesNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-M "}, {"-M", "x"}, {"/M"}, {"-MC"}, {"\t-M"}}) {
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, stream_banner() + testing::stream_usage());
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.root));
}

TEST_F(RunTest, MissingConfiguration) {
  const Ran ran = run({"-C"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, stream_banner() + testing::stream_missing_config());
  EXPECT_TRUE(std::filesystem::is_empty(dir.root));
}

TEST_F(RunTest, ConfigurationNameInAnyCase) {
  dir.write("tarnwick.cfg", crlf(testing::kBoardSettings));
  dir.write("upload/files.bbs", crlf({"NEW.ZIP x"}));
  dir.write("dupes.idx", "");
  EXPECT_EQ(run({"-c"}).status, 0);
  EXPECT_TRUE(dir.exists("TARNWICK.LOG"));
}

TEST_F(RunTest, SectionsFollowOneAnother) {
  config(testing::kBoardSettings);
  dir.write("upload/Files.bbs", crlf({"NEW.ZIP a new file"}));
  dir.write("dupes.idx", crlf({"OLD.ZIP"}));
  dir.write("board.log", crlf({"nothing here"}));
  const Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs"};
  Ran ran = run({" -c"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(mask_stamps(ran.out), board_out(lines));
  EXPECT_EQ(log(), board_section(lines));
  ran = run({"-C"});
  EXPECT_EQ(log(), board_section(lines) + board_section(lines));
  EXPECT_EQ(dir.read("dupes.idx"), crlf({"OLD.ZIP"}));  // -C never writes the index
}

// True when the local clock shows `shown` at some point of time from `from` to `to`. The
// hour repeated when summer time ends is shown at two points; both are tried.
bool shown_between(const std::tm& shown, std::time_t from, std::time_t to) {
  for (const int summer : {0, 1}) {
    std::tm t = shown;
    t.tm_isdst = summer;
    // mktime normalises 24:00:00 to the next day's midnight, which is the point it shows.
    const std::time_t point = std::mktime(&t);
    if (point != -1 && t.tm_isdst == summer && point >= from && point <= to) return true;
  }
  return false;
}

TEST_F(RunTest, StampFormat) {
  config(testing::kBoardSettings);
  dir.write("upload/Files.bbs", "");
  dir.write("dupes.idx", "");
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(run({"-C"}).status, 0);
  const std::time_t after = std::time(nullptr);
  const std::string text = dir.read("TARNWICK.LOG");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"(^(\d\d)-(\d\d)-(\d{4}) (\d\d):(\d\d):(\d\d): Begin )")));
  std::tm shown{};
  shown.tm_mon = std::stoi(m[1]) - 1;
  shown.tm_mday = std::stoi(m[2]);
  shown.tm_year = std::stoi(m[3]) - 1900;
  shown.tm_hour = std::stoi(m[4]);
  shown.tm_min = std::stoi(m[5]);
  shown.tm_sec = std::stoi(m[6]);
  // The stamp is rounded to the nearest second: up to a second past the last reading.
  EXPECT_TRUE(shown_between(shown, before, after + 1))
      << text.substr(0, 19) << " is no time from " << before << " to " << after + 1
      << " (seconds since the epoch)";
}

TEST_F(RunTest, FailuresBeforeTheLogIsOpen) {
  struct Case {
    const char* what;
    std::string config;
    std::string message;
  } cases[] = {
      {"log in a missing folder", crlf({"DUP_LOG nowhere\\tarnwick.log"}), "Path not found"},
      {"no DUP_LOG line", crlf({"FILE_INDEX dupes.idx"}), "Bad file name or number"},
      {"empty configuration", "", "Bad file name or number"},
      {"end-of-file mark first",
       "\x1a"
       "DUP_LOG tarnwick.log\r\n",
       "Bad file name or number"},
      {"a folder as the log", crlf({"DUP_LOG upload"}), "Path/File access error"},
      {"101 FILE_AREA lines",
       [] {
         std::string text;
         for (int i = 0; i <= 100; ++i)
           text += "FILE_AREA A\\\r\n";
         return text + "DUP_LOG tarnwick.log\r\n";
       }(),
       "Subscript out of range"},
  };
  dir.make_dir("upload");
  for (const Case& c : cases) {
    dir.write("TARNWICK.CFG", c.config);
    const Ran ran = run({"-M"});
    EXPECT_EQ(ran.status, 1) << c.what;
    EXPECT_EQ(masked_address(ran.out), stream_banner() + untrapped(c.message)) << c.what;
    EXPECT_FALSE(dir.exists("TARNWICK.LOG")) << c.what;
  }
}

// The disk refuses the trap's own lines: the closing of the log fails, and that failure is
// the one reported.
TEST_F(RunTest, DiskFullUnderTheTrap) {
  if (const std::string why =
          testing::make_own_device(dir.path("full"), testing::SystemDevice::full);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  config({"DUP_LOG full", "FILE_INDEX nowhere\\x.idx"});
  const Ran ran = run({"-M"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(masked_address(mask_stamps(ran.out)),
            logging_out(crlf(
                {"<stamp>Begin FULL", "<stamp>* Unknown Runtime Error  76 ", "<stamp>End FULL"})) +
                untrapped("Disk full"));
}

}  // namespace
}  // namespace tarnwick

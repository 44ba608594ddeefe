// End to end: the built tarnwick run in a scratch folder, with standard output redirected;
// the index file, the activity log (stamps masked) and the output compared byte for byte.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/screens.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::mask_stamps;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

std::string banner() {
  return testing::stream_banner();
}
std::string header() {
  return testing::stream_logging_header();
}

std::string masked_address(std::string text) {
  static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  return std::regex_replace(text, address, " at address <addr>\r\n");
}

std::string untrapped(const std::string& message) {
  return "\r\n" + message + " in line No line number in module TARNWICK at address <addr>\r\n";
}

const Lines kConfig = {"FILE_AREA games\\",    "FILE_AREA utils\\",    "UPLOAD_AREA upload\\",
                       "FILE_INDEX dupes.idx", "DUP_LOG tarnwick.log", "MAX_LOG board.log"};

struct RunTest : ::testing::Test {
  ScratchDir dir;

  void config(const Lines& lines) const { dir.write("TARNWICK.CFG", crlf(lines)); }
  Ran run(const std::vector<std::string>& arguments) const {
    return run_tarnwick(dir.root, arguments);
  }
  std::string log() const { return mask_stamps(dir.read("TARNWICK.LOG")); }
  // Output of a logging run: banner and header, then `body` with stamps masked.
  static std::string logging_out(const std::string& body) { return banner() + header() + body; }
  // The activity log's section for these stamped lines.
  static std::string section(const Lines& lines) {
    Lines stamped = {"<stamp>Begin TARNWICK.LOG"};
    for (const std::string& line : lines)
      stamped.push_back("<stamp>" + line);
    stamped.push_back("<stamp>End TARNWICK.LOG");
    stamped.push_back("");
    return crlf(stamped);
  }
  // The screen copy of a section: the same lines without the closing empty one.
  static std::string screen(const Lines& lines) {
    const std::string s = section(lines);
    return s.substr(0, s.size() - 2);
  }
};

TEST_F(RunTest, UsageScreenTouchesNothing) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-M "}, {"-M", "x"}, {"/M"}, {"-MC"}, {"\t-M"}}) {
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.status, 2);
    Display d;
    d.kind = DisplayKind::stream;
    show_banner(d);
    show_help(d);
    EXPECT_EQ(ran.out, d.stream.pending);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.root));
}

TEST_F(RunTest, MissingConfiguration) {
  const Ran ran = run({"-C"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(
      ran.out,
      banner() + "Unable to locate Configuration File: TARNWICK.CFG\r\nProgram terminated.\r\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.root));
}

TEST_F(RunTest, ConfigurationNameInAnyCase) {
  dir.write("tarnwick.cfg", crlf(kConfig));
  dir.write("upload/files.bbs", crlf({"NEW.ZIP x"}));
  dir.write("dupes.idx", "");
  EXPECT_EQ(run({"-c"}).status, 0);
  EXPECT_TRUE(dir.exists("TARNWICK.LOG"));
}

TEST_F(RunTest, SectionsFollowOneAnother) {
  config(kConfig);
  dir.write("upload/Files.bbs", crlf({"NEW.ZIP a new file"}));
  dir.write("dupes.idx", crlf({"OLD.ZIP"}));
  dir.write("board.log", crlf({"nothing here"}));
  const Lines lines = {"Processed Upload Area UPLOAD\\Files.bbs"};
  Ran ran = run({" -c"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(mask_stamps(ran.out), logging_out(screen(lines)));
  EXPECT_EQ(log(), section(lines));
  ran = run({"-C"});
  EXPECT_EQ(log(), section(lines) + section(lines));
  EXPECT_EQ(dir.read("dupes.idx"), crlf({"OLD.ZIP"}));  // -C never writes the index
}

TEST_F(RunTest, StampFormat) {
  config(kConfig);
  dir.write("upload/Files.bbs", "");
  dir.write("dupes.idx", "");
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(run({"-C"}).status, 0);
  const std::string text = dir.read("TARNWICK.LOG");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"(^(\d\d)-(\d\d)-(\d{4}) (\d\d):(\d\d):(\d\d): Begin )")));
  std::tm local{};
  const std::time_t now = std::time(nullptr);
  localtime_r(&before, &local);
  char expected_date[16];
  std::strftime(expected_date, sizeof expected_date, "%m-%d-%Y", &local);
  EXPECT_EQ(text.substr(0, 10), expected_date);
  const int seconds = std::stoi(m[4]) * 3600 + std::stoi(m[5]) * 60 + std::stoi(m[6]);
  const int lo = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  localtime_r(&now, &local);
  const int hi = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + 1;
  EXPECT_GE(seconds, lo);
  EXPECT_LE(seconds, hi);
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
    EXPECT_EQ(masked_address(ran.out), banner() + untrapped(c.message)) << c.what;
    EXPECT_FALSE(dir.exists("TARNWICK.LOG")) << c.what;
  }
}

// The disk refuses the trap's own lines: the closing of the log fails, and that failure is
// the one reported.
TEST_F(RunTest, DiskFullUnderTheTrap) {
  config({"DUP_LOG /dev/full", "FILE_INDEX nowhere\\x.idx"});
  const Ran ran = run({"-M"});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(masked_address(mask_stamps(ran.out)),
            logging_out(crlf({"<stamp>Begin /DEV/FULL", "<stamp>* Unknown Runtime Error  76 ",
                              "<stamp>End /DEV/FULL"})) +
                untrapped("Disk full"));
}

}  // namespace
}  // namespace tarnwick

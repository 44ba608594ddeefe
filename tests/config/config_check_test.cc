// The checks of configuration lines: which lines bring a warning and which never do.
#include "config/config_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

std::vector<std::string> warnings_of(std::string_view line) {
  std::vector<std::string> said;
  check_config_line(7, line, [&](const std::string& text) { said.push_back(text); });
  return said;
}

TEST(EditDistance, CountsInsertionsDeletionsAndChanges) {
  struct Case {
    std::string_view a, b;
    std::size_t distance;
  };
  for (const Case& c :
       {Case{"FILE_AREA", "FILE_AREA", 0}, Case{"FILE_ARAE", "FILE_AREA", 2},
        Case{"FILEAREA", "FILE_AREA", 1}, Case{"FILE_AREA", "FILE_AREAS", 1},
        Case{"MAX_LOG", "DUP_LOG", 3}, Case{"", "DUP_LOG", 3}, Case{"X", "UPLOAD_AREA", 3}}) {
    EXPECT_EQ(edit_distance(c.a, c.b, 2), c.distance) << c.a << " " << c.b;
  }
}

struct LineCase {
  std::string_view line;
  std::string_view warning;  // empty: none
};

TEST(CheckConfigLine, WarnsOnceAboutALikelyMistake) {
  const LineCase cases[] = {
      {"FILE_AREA games\\", ""},
      {"  file_area games\\", ""},
      {"FILE_AREAS games\\", ""},  // read as FILE_AREA, as the manual says
      {"UPLOAD_AREA ", ""},        // the current folder
      {"DRIVE_MAP C: /srv/bbs", ""},
      {"MAX_UPLOADS 500", ""},
      {"MAX_UPLOADS 0010000", ""},
      {"SHOW_WHERE yes", ""},
      {"SHOW_WHERE NO", ""},
      {"IGNORE_NAME FILE_ID.DIZ", ""},
      {"MAX_UPLOADS 10001",
       "line 7 of TARNWICK.CFG: MAX_UPLOADS \"10001\" is not a whole number from 1 to 10000 in "
       "digits only; the capacity stays 200"},
      {"MAX_UPLOADS 0",
       "line 7 of TARNWICK.CFG: MAX_UPLOADS \"0\" is not a whole number from 1 to 10000 in "
       "digits only; the capacity stays 200"},
      {"MAX_UPLOADS +50",
       "line 7 of TARNWICK.CFG: MAX_UPLOADS \"+50\" is not a whole number from 1 to 10000 in "
       "digits only; the capacity stays 200"},
      {"SHOW_WHERE ON",
       "line 7 of TARNWICK.CFG: SHOW_WHERE \"ON\" is neither YES nor NO; it is taken as NO"},
      {"MAX_UPLOAD 300",
       "line 7 of TARNWICK.CFG: \"MAX_UPLOAD\" is not a key, and the line is passed over; did "
       "you mean MAX_UPLOADS?"},
      {"IGNORE_NAMES x", ""},  // read as IGNORE_NAME
      {"IGNOR_NAME x",
       "line 7 of TARNWICK.CFG: \"IGNOR_NAME\" is not a key, and the line is passed over; did "
       "you mean IGNORE_NAME?"},
      {"; FILE_ARAE games\\", ""},
      {"", ""},
      {"\t", ""},
      {"[FILE_ARAE]", ""},
      {"Uploads are checked every night", ""},
      {"FILE_AREAX",  // read as a FILE_AREA line without a value
       "line 7 of TARNWICK.CFG: FILE_AREA has no space before a value, so its value becomes "
       "\"*Error in processing\\\""},
      {"FILE_ARAE games\\",
       "line 7 of TARNWICK.CFG: \"FILE_ARAE\" is not a key, and the line is passed over; did you "
       "mean FILE_AREA?"},
      {"upload_aera upload\\",
       "line 7 of TARNWICK.CFG: \"upload_aera\" is not a key, and the line is passed over; did "
       "you mean UPLOAD_AREA?"},
      {"DUPLOG=x",
       "line 7 of TARNWICK.CFG: \"DUPLOG\" is not a key, and the line is passed over; did you mean "
       "DUP_LOG?"},
      {"FILE_INDEX=dupes.idx",
       "line 7 of TARNWICK.CFG: FILE_INDEX is followed by \"=\"; only a space separates a key "
       "from its value"},
      {"DRIVE_MAP\tC: /srv",
       "line 7 of TARNWICK.CFG: DRIVE_MAP is followed by a tab; only a space separates a key "
       "from its value"},
      {"DUP_LOG",
       "line 7 of TARNWICK.CFG: DUP_LOG has no space before a value, so its value becomes "
       "\"*Error in processing\\\""},
      {"DRIVE_MAP C:/srv",
       "line 7 of TARNWICK.CFG: DRIVE_MAP \"C:/SRV\" is not a drive letter, a colon, a space and "
       "a folder (as in \"C: /srv/bbs\"); the line is passed over"},
      {"DRIVE_MAP 1: /srv",
       "line 7 of TARNWICK.CFG: DRIVE_MAP \"1: /SRV\" is not a drive letter, a colon, a space and "
       "a folder (as in \"C: /srv/bbs\"); the line is passed over"},
      {"FILE_INDEX dupes.idx ; the index",
       "line 7 of TARNWICK.CFG: the value of FILE_INDEX \"DUPES.IDX ; THE INDEX\" is not a usable "
       "file name"},
      {"MAX_LOG ", ""},       // no board log: an empty value names no file, usable or not
      {"FILEINDX dupes.idx",  // two letters left out
       "line 7 of TARNWICK.CFG: \"FILEINDX\" is not a key, and the line is passed over; did you "
       "mean FILE_INDEX?"},
      {"QUARANTINE held", ""},
      {"QUARANTINE ", ""},
      {"HOOK_FAILURE accept", ""},
      {"HOOK_FAILURE REJECT", ""},
      {"HOOK_FAILURE yes",
       "line 7 of TARNWICK.CFG: HOOK_FAILURE \"YES\" is neither ACCEPT nor REJECT; it is taken as "
       "REJECT"},
      {"HOOK_FAILURE ",
       "line 7 of TARNWICK.CFG: HOOK_FAILURE \"\" is neither ACCEPT nor REJECT; it is taken as "
       "REJECT"},
      {"QUARANTIN held",
       "line 7 of TARNWICK.CFG: \"QUARANTIN\" is not a key, and the line is passed over; did you "
       "mean QUARANTINE?"},
  };
  for (const LineCase& c : cases) {
    const std::vector<std::string> said = warnings_of(c.line);
    if (c.warning.empty()) {
      EXPECT_TRUE(said.empty()) << c.line << ": " << (said.empty() ? "" : said[0]);
    } else {
      ASSERT_EQ(said.size(), 1u) << c.line;
      EXPECT_EQ(said[0], c.warning) << c.line;
    }
  }
}

// The configurations shipped and tested as real boards bring no warning at all.
TEST(CheckConfigLine, SampleConfigurationBringsNoWarning) {
  std::ifstream in(TARNWICK_SOURCE_DIR "/examples/board/TARNWICK.CFG", std::ios::binary);
  ASSERT_TRUE(in);
  std::string line;
  long number = 0, settings = 0;
  std::vector<std::string> said;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(";", 0) != 0 && !line.empty()) ++settings;
    check_config_line(++number, line, [&](const std::string& text) { said.push_back(text); });
  }
  EXPECT_GE(settings, 5);  // the file was read, and it holds settings
  EXPECT_TRUE(said.empty()) << said.front();
}

}  // namespace
}  // namespace tarnwick

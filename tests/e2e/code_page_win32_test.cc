// Code pages on Windows: the system's reason in a diagnostic written to a file or a pipe is
// in the OEM code page, the one the rest of the line (the board's names) is in, and not the
// ANSI one in which Windows gives its messages to narrow callers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace tarnwick {
namespace {

using testing::crlf;
using testing::Ran;
using testing::run_tarnwick;
using testing::ScratchDir;

// Needs a locale whose OEM code page is 850 and whose messages have accents. ctest runs it
// so under wine as CodePage.French (LC_ALL=fr_FR.UTF-8); elsewhere it says so and is
// skipped.
TEST(CodePage, ReasonOnAFileIsInTheOemCodePage) {
  wchar_t words[64];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, ERROR_ACCESS_DENIED, 0, words, 64, nullptr);
  if (GetOEMCP() != 850 || std::wstring(words, n).rfind(L"Acc\u00e8s refus\u00e9", 0) != 0) {
    GTEST_SKIP() << "needs the French messages and OEM code page 850 (LC_ALL=fr_FR.UTF-8 under "
                    "wine); the OEM code page here is "
                 << GetOEMCP();
  }
  ScratchDir dir;
  dir.write("TARNWICK.CFG", crlf({"FILE_AREA games\\", "UPLOAD_AREA upload\\", "FILE_INDEX sub",
                                  "DUP_LOG tarnwick.log"}));
  dir.write("games/Files.bbs", crlf({"FOO.ZIP  a game"}));
  dir.write("upload/Files.bbs", crlf({"NEW.ZIP  a new one"}));
  dir.make_dir("sub");
  const Ran ran = run_tarnwick(dir.root, {"-M"});
  EXPECT_EQ(ran.status, 1);
  // e grave is 0x8A and e acute 0x82 in code page 850 (0xE8 and 0xE9 in the ANSI page 1252).
  EXPECT_EQ(ran.err,
            "tarnwick: cannot open the index \"SUB\" (.\\SUB) for writing: Acc\x8As refus\x82 [75 "
            "Path/File access error]\r\n");
}

}  // namespace
}  // namespace tarnwick

// The Win32 platform layer: names in the OEM code page, drive and share roots, long paths,
// file identity, and the system's refusals as failure codes, through the table of Win32
// errors and the errno values that stand for them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <thread>

#include "io/platform.h"
#include "io/platform_impl.h"
#include "io/platform_win32.h"
#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"
#include "win32/wine.h"

namespace tarnwick {
namespace {

using testing::error_of;
using testing::ScratchDir;
using testing::under_wine;

struct Win32PlatformTest : ::testing::Test {
  ScratchDir dir;
  OpenFiles files;
  ~Win32PlatformTest() override {
    try {
      close_all(files);
    } catch (const RunError&) {
    }
  }
  std::wstring wide(const std::string& name) const {
    const std::string path = dir.path(name);
    return std::wstring(path.begin(), path.end());  // the scratch folder's name is ASCII
  }
};

TEST_F(Win32PlatformTest, PathsKeepTheirRootAndTakeBackslashes) {
  dir.write("games/Files.bbs", "x");
  struct Case {
    std::string name, path;
    int code;
  } cases[] = {
      {"\\\\server\\share\\FILES.BBS", "\\\\server\\share\\FILES.BBS", 0},
      {"//server/share/x/FILES.BBS", "\\\\server\\share\\x\\FILES.BBS", kPathNotFound},
      {"Q:\\", "Q:\\", 0},
      {"Q:FILES.BBS", "Q:FILES.BBS", 0},
      {"\\GAMES", "\\GAMES", 0},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(resolve_path(c.name, path), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(path, c.path) << c.name;
    }
  }
  std::string path;
  ASSERT_EQ(resolve_path(dir.path("GAMES/FILES.BBS"), path), 0);
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  EXPECT_TRUE(file_exists(files, dir.path("GAMES\\FILES.BBS")));
}

// Where each form of name has its root, and what of it may be missing: the walk of a
// missing folder starts after it, and a drive or share is told apart from a folder.
TEST(Win32Roots, EveryFormOfRoot) {
  using platform_detail::name_root;
  const MissingKind none = MissingKind::none, drive = MissingKind::drive,
                    share = MissingKind::share;
  struct Case {
    std::string name;
    std::size_t length, verbatim;
    MissingKind kind;
    std::string probe, shown;
  } cases[] = {
      {"C:\\BBS\\FILES\\", 3, 0, drive, "C:\\", "C:"},
      {"C:BBS\\", 2, 0, drive, "C:\\", "C:"},
      {"q:", 2, 0, drive, "q:\\", "q:"},
      {"\\BBS\\", 1, 0, none, "", ""},
      {"BBS\\FILES\\", 0, 0, none, "", ""},
      {"\\\\SERVER\\BBS\\FILES\\", 13, 0, share, "\\\\SERVER\\BBS\\", "\\\\SERVER\\BBS"},
      {"//server/bbs/files/", 13, 0, share, "\\\\server\\bbs\\", "\\\\server\\bbs"},
      {"\\\\SERVER\\BBS", 12, 0, share, "\\\\SERVER\\BBS\\", "\\\\SERVER\\BBS"},
      {"\\\\SERVER\\", 9, 0, share, "\\\\SERVER\\", "\\\\SERVER"},
      {"\\\\?\\C:\\U2\\FILES\\", 7, 4, drive, "\\\\?\\C:\\", "C:"},
      {"\\\\?\\C:", 6, 4, drive, "\\\\?\\C:\\", "C:"},
      {"\\\\?\\UNC\\SERVER\\BBS\\UPLOAD\\", 19, 4, share, "\\\\?\\UNC\\SERVER\\BBS\\",
       "\\\\SERVER\\BBS"},
      {"\\\\?\\unc\\server\\bbs\\", 19, 4, share, "\\\\?\\unc\\server\\bbs\\", "\\\\server\\bbs"},
      {"\\\\?\\UNCLE\\X", 10, 4, none, "", ""},
      {"\\\\.\\PIPE\\BOARD", 9, 0, none, "", ""},
      {"\\\\.\\C:\\X", 7, 0, drive, "\\\\.\\C:\\", "C:"},
  };
  for (const Case& c : cases) {
    const platform_detail::NameRoot root = name_root(c.name);
    EXPECT_EQ(root.length, c.length) << c.name;
    EXPECT_EQ(root.verbatim, c.verbatim) << c.name;
    EXPECT_EQ(root.kind, c.kind) << c.name;
    EXPECT_EQ(root.probe, c.probe) << c.name;
    EXPECT_EQ(root.shown, c.shown) << c.name;
  }
}

// The naming rules pass over the verbatim prefix alone, so an area under \\?\ is a name
// like any other, while a wildcard after the prefix is still refused.
TEST(Win32Roots, VerbatimNamesFollowTheNamingRulesAfterTheirPrefix) {
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {"\\\\?\\C:\\U2\\FILES\\Files.bbs", 0},
      {"\\\\?\\UNC\\SERVER\\BBS\\Files.bbs", 0},
      {"\\\\?\\C:\\U2\\F*LES\\Files.bbs", kBadFileName},
      {"\\\\?\\C:\\U2\\A:B", kBadFileName},
      {"\\\\.\\C:\\U2\\Files.bbs", kBadFileName},  // the device form is no verbatim name
      {"C:\\\\?\\X", kBadFileName},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_file_name(c.name), c.code) << c.name;
}

// `path` with the system's separators, as a resolved path has them.
std::string backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A letter no drive has, for the names of a missing drive.
std::string free_drive() {
  const DWORD used = GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Y'; ++letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":";
  }
  return {};
}

// A missing folder is the first one after the root; a drive or share that is not there is
// named as such. Under wine no network name is ever reached, so a missing server shows here.
TEST_F(Win32PlatformTest, MissingPlaceStartsAfterTheRoot) {
  dir.make_dir("GAMES");
  const std::string drive = free_drive();
  ASSERT_FALSE(drive.empty());
  const std::string verbatim = "\\\\?\\" + backslashed(dir.path("GAMES"));
  struct Case {
    std::string name;
    MissingKind kind;
    std::string path;
  } cases[] = {
      {dir.path("GAMES/Files.bbs"), MissingKind::none, ""},
      {dir.path("GAMES/OLD/NEW/Files.bbs"), MissingKind::folder,
       backslashed(dir.path("GAMES/OLD"))},
      {verbatim + "\\Files.bbs", MissingKind::none, ""},
      {verbatim + "\\NOSUCH2\\Files.bbs", MissingKind::folder, verbatim + "\\NOSUCH2"},
      {drive + "\\BBS\\FILES\\Files.bbs", MissingKind::drive, drive},
      {drive + "Files.bbs", MissingKind::drive, drive},
      {"\\\\?\\" + drive + "\\BBS\\Files.bbs", MissingKind::drive, drive},
      {"\\\\NOSERVER\\BBS\\UPLOAD\\Files.bbs", MissingKind::share, "\\\\NOSERVER\\BBS"},
      {"//noserver/bbs/Files.bbs", MissingKind::share, "\\\\noserver\\bbs"},
      {"\\\\?\\UNC\\NOSERVER\\BBS\\FILES\\Files.bbs", MissingKind::share, "\\\\NOSERVER\\BBS"},
  };
  for (const Case& c : cases) {
    const MissingPlace missing = platform_missing_place(c.name);
    EXPECT_EQ(missing.kind, c.kind) << c.name;
    EXPECT_EQ(missing.path, c.path) << c.name;
  }
}

// A share that is there is walked after its root, as a drive is. Windows reaches the
// administrative share of its own drive through \\localhost; wine reaches no share at all.
TEST_F(Win32PlatformTest, ShareThatIsThereIsWalkedAfterItsRoot) {
  const std::string local = backslashed(dir.path("GAMES"));
  if (local.size() < 3 || local[1] != ':') GTEST_SKIP() << "the scratch folder has no drive";
  const std::string share = "\\\\localhost\\" + local.substr(0, 1) + "$";
  if (GetFileAttributesA((share + "\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no network share can be reached here (wine has none): the roots of "
                    "shares and the walk after them are shown by Win32Roots.EveryFormOfRoot and "
                    "MissingPlaceStartsAfterTheRoot";
  }
  dir.make_dir("GAMES");
  const std::string games = share + local.substr(2);
  EXPECT_EQ(platform_missing_place(games + "\\Files.bbs").kind, MissingKind::none);
  const MissingPlace missing = platform_missing_place(games + "\\OLD\\Files.bbs");
  EXPECT_EQ(missing.kind, MissingKind::folder);
  EXPECT_EQ(missing.path, games + "\\OLD");
}

TEST_F(Win32PlatformTest, NamesAreInTheOemCodePage) {
  if (GetOEMCP() != 437) GTEST_SKIP() << "the OEM code page here is " << GetOEMCP() << ", not 437";
  // 0x81 is u with diaeresis in code page 437 and an unassigned byte in the ANSI page 1252.
  const FileHandle h = 1;
  open_file(files, dir.path("M\x81LLER.TXT"), h, OpenMode::writing);
  write_line(files, h, "x");
  close_all(files);
  EXPECT_NE(GetFileAttributesW((wide("M") + L"\u00fcLLER.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(file_exists(files, dir.path("m\x81ller.txt")));
}

TEST(SystemPath, LongPathsTakeTheLongForm) {
  const std::string part(100, 'A');
  struct Case {
    std::string path;
    std::wstring starts;
  } cases[] = {
      {"C:\\BBS\\FILES.BBS", L"C:\\BBS\\FILES.BBS"},
      {"C:\\" + part + "\\" + part + "\\" + part, L"\\\\?\\C:\\AAA"},
      {"C:/" + part + "/" + part + "/" + part + "/../X", L"\\\\?\\C:\\AAA"},
      {"\\\\SERVER\\BBS\\" + part + "\\" + part + "\\" + part, L"\\\\?\\UNC\\SERVER\\BBS\\AAA"},
  };
  for (const Case& c : cases) {
    const std::wstring path = system_path(c.path);
    EXPECT_EQ(path.rfind(c.starts, 0), 0u) << c.path;
    // The long form is taken literally: it must hold no slash and no .. part.
    if (path.size() > 4 && path.rfind(L"\\\\?\\", 0) == 0) {
      EXPECT_EQ(path.find(L'/'), std::wstring::npos) << c.path;
      EXPECT_EQ(path.find(L"\\..\\"), std::wstring::npos) << c.path;
    }
  }
}

// Under wine a long plain path opens as well, so there this shows the long form works;
// on Windows it also shows that it is needed.
TEST_F(Win32PlatformTest, LongPathsOpen) {
  // Over 260 bytes in all: a plain path that long is refused, its \\?\ form is not.
  std::string folder;
  for (int i = 0; i < 6; ++i) {
    folder += std::string(48, static_cast<char>('A' + i)) + "/";
    dir.make_dir(folder);
  }
  const std::string name = dir.path(folder + "FILES.BBS");
  ASSERT_GT(name.size(), 300u);
  open_file(files, name, 1, OpenMode::writing);
  write_line(files, 1, "LONG.ZIP long path");
  close_all(files);
  open_file(files, name, 1, OpenMode::appending);
  write_line(files, 1, "MORE.ZIP");
  close_all(files);
  open_file(files, name, 1, OpenMode::reading);
  EXPECT_EQ(read_line(files, 1), "LONG.ZIP long path");
  EXPECT_EQ(read_line(files, 1), "MORE.ZIP");
}

TEST_F(Win32PlatformTest, OneFileUnderTwoSpellingsIsOneFile) {
  open_file(files, dir.path("DUPES.IDX"), 1, OpenMode::writing);
  EXPECT_EQ(error_of([&] { open_file(files, dir.path("dupes.idx"), 2, OpenMode::appending); }),
            kFileAlreadyOpen);
}

TEST_F(Win32PlatformTest, RefusalsAreFailureCodes) {
  dir.write("LOCKED.LOG", "x");
  // Held open by another with no sharing at all: a sharing violation.
  const HANDLE held =
      CreateFileW(wide("LOCKED.LOG").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  for (const OpenMode mode : {OpenMode::reading, OpenMode::writing, OpenMode::appending}) {
    EXPECT_EQ(error_of([&] { open_file(files, dir.path("LOCKED.LOG"), 1, mode); }),
              kPermissionDenied)
        << static_cast<int>(mode);
  }
  CloseHandle(held);
  EXPECT_EQ(dir.read("LOCKED.LOG"), "x");  // refused for writing, it is not emptied

  dir.make_dir("AREA");
  struct Case {
    std::string name;
    OpenMode mode;
    int code;
  } cases[] = {
      {"NONE.BBS", OpenMode::reading, kFileNotFound},
      {"NONE.BBS", OpenMode::appending, 0},
      {"NODIR/X.BBS", OpenMode::reading, kPathNotFound},
      {"NODIR/X.BBS", OpenMode::writing, kPathNotFound},
      {"AREA", OpenMode::reading, kPathFileAccessError},
      {"AREA", OpenMode::writing, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] {
                open_file(files, dir.path(c.name), 1, c.mode);
                close_file(files, 1);
              }),
              c.code)
        << c.name << " mode " << static_cast<int>(c.mode);
  }
}

TEST_F(Win32PlatformTest, ReadOnlyFileRefusesWriting) {
  dir.write("RO.LOG", "kept\r\n");
  ASSERT_TRUE(SetFileAttributesW(wide("RO.LOG").c_str(), FILE_ATTRIBUTE_READONLY));
  const int code = error_of([&] { open_file(files, dir.path("RO.LOG"), 1, OpenMode::appending); });
  SetFileAttributesW(wide("RO.LOG").c_str(), FILE_ATTRIBUTE_NORMAL);
  if (code == 0 && under_wine()) {
    GTEST_SKIP() << "wine keeps the read-only attribute in the Unix permissions, which root "
                    "passes by; Windows refuses the open";
  }
  EXPECT_EQ(code, kPathFileAccessError);
}

TEST_F(Win32PlatformTest, DevicesAreNoFilesToRead) {
  RunError refused;
  try {
    open_file(files, "NUL", 1, OpenMode::reading);
  } catch (const RunError& e) {
    refused = e;
  }
  EXPECT_EQ(refused.code, kPathFileAccessError);
  EXPECT_EQ(refused.reason, "it is a device, not a file");
  EXPECT_FALSE(is_open(files, 1));
  // Written, a device takes the text as it always did.
  open_file(files, "NUL", 1, OpenMode::writing);
  write_line(files, 1, "gone");
  close_all(files);
}

TEST_F(Win32PlatformTest, ReplaceTakesTheOldFilesPlace) {
  dir.write("DUPES.NEW", "new");
  dir.write("DUPES.IDX", "old");
  // Another reader of the old index shares it for deleting, as the program's own opens do.
  open_file(files, dir.path("DUPES.IDX"), 1, OpenMode::reading);
  close_all(files);
  EXPECT_EQ(platform_replace(dir.path("DUPES.NEW"), dir.path("dupes.idx")), 0);
  EXPECT_EQ(dir.read("DUPES.IDX"), "new");
  EXPECT_EQ(platform_replace(dir.path("GONE.NEW"), dir.path("DUPES.IDX")), kFileNotFound);
}

// The errors a board meets, each with the codes its POSIX counterpart gives: a missing
// folder, drive, server or share as a path not found in every mode, as the walk of a POSIX
// path finds a missing folder before any open, a write-protected disk as denied access, a drive
// that is not ready or no unit at all as an unknown error, which for a read or write is an access
// error and never "Too many files".
TEST(Win32Errors, GiveTheCodesOfTheirPosixCounterparts) {
  // Opening to read, to write, to append; reading, writing, closing, renaming.
  constexpr FileAction kActions[] = {FileAction::open_reading,   FileAction::open_writing,
                                     FileAction::open_appending, FileAction::read,
                                     FileAction::write,          FileAction::close,
                                     FileAction::rename};
  const struct {
    const char* what;
    DWORD error;
    std::array<int, 7> codes;
  } rows[] = {
      {"file not found", ERROR_FILE_NOT_FOUND, {53, 76, 76, 75, 75, 75, 53}},
      {"path not found", ERROR_PATH_NOT_FOUND, {76, 76, 76, 75, 75, 75, 76}},
      {"no such drive", ERROR_INVALID_DRIVE, {76, 76, 76, 75, 75, 75, 76}},
      {"bad network path", ERROR_BAD_NETPATH, {76, 76, 76, 75, 75, 75, 76}},
      {"bad network name", ERROR_BAD_NET_NAME, {76, 76, 76, 75, 75, 75, 76}},
      {"access denied", ERROR_ACCESS_DENIED, {75, 75, 75, 75, 75, 75, 75}},
      {"write protect", ERROR_WRITE_PROTECT, {75, 75, 75, 75, 75, 75, 75}},
      {"sharing violation", ERROR_SHARING_VIOLATION, {70, 70, 70, 70, 70, 75, 70}},
      {"lock violation", ERROR_LOCK_VIOLATION, {70, 70, 70, 70, 70, 75, 70}},
      {"disk full", ERROR_DISK_FULL, {53, 67, 67, 75, 61, 61, 61}},
      {"disk full, by handle", ERROR_HANDLE_DISK_FULL, {53, 67, 67, 75, 61, 61, 61}},
      {"folder full", ERROR_CANNOT_MAKE, {53, 67, 67, 75, 61, 61, 61}},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, {53, 67, 67, 75, 75, 75, 75}},
      {"invalid name", ERROR_INVALID_NAME, {64, 64, 64, 75, 75, 75, 75}},
      {"name too long", ERROR_FILENAME_EXCED_RANGE, {64, 64, 64, 75, 75, 75, 64}},
      {"out of memory", ERROR_NOT_ENOUGH_MEMORY, {7, 7, 7, 7, 7, 75, 75}},
      {"not ready", ERROR_NOT_READY, {53, 67, 75, 75, 75, 75, 75}},
      {"bad unit", ERROR_BAD_UNIT, {53, 67, 75, 75, 75, 75, 75}},
      {"network name gone", ERROR_NETNAME_DELETED, {53, 67, 75, 75, 75, 75, 75}},
      {"an error of no meaning here", 0x2000abcd, {53, 67, 75, 75, 75, 75, 75}},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < std::size(kActions); ++i) {
      EXPECT_EQ(platform_detail::failure_code(kActions[i], static_cast<int>(row.error)),
                row.codes[i])
          << row.what << ", action " << static_cast<int>(kActions[i]);
    }
  }
}

// An injected errno value is reported as a Win32 error, which the table turns back into that
// value: so every errno value the failure codes tell apart has a Win32 error of its own.
TEST(Win32Errors, EveryErrnoValueOfTheCodesHasItsWin32Error) {
  for (const int err : {ENOENT, ENOTDIR, EACCES, EPERM, EROFS, EISDIR, EAGAIN, ETXTBSY, EBUSY,
                        ENAMETOOLONG, EINVAL, ENOMEM, ENOSPC, EMFILE, ENFILE, EFBIG, EINTR}) {
    EXPECT_EQ(platform_detail::errno_of(platform_detail::system_error_of(err)), err) << err;
  }
}

// Interrupts played on a pipe through the console's control handler, as Ctrl+C plays them.
// This thread is the program's main thread; the interrupt is forgotten after each test.
struct Win32Interrupts : ::testing::Test {
  HANDLE read_end = nullptr, write_end = nullptr;
  Win32Interrupts() {
    catch_interrupts();
    CreatePipe(&read_end, &write_end, nullptr, 4096);
  }
  ~Win32Interrupts() override {
    forget_interrupt();
    if (read_end != nullptr) CloseHandle(read_end);
    if (write_end != nullptr) CloseHandle(write_end);
  }
  PlatformFile file_of(HANDLE h) const {
    PlatformFile file;
    file.handle = reinterpret_cast<std::intptr_t>(h);
    return file;
  }
  // A reader of the pipe into `received` that plays Ctrl+C once it has had 64 KiB, while
  // the write it reads from is still under way, stops reading for `pause_ms`, and then
  // reads to the end.
  std::thread reader(std::string& received, DWORD pause_ms) const {
    const HANDLE r = read_end;
    return std::thread([&received, r, pause_ms] {
      char buffer[4096];
      DWORD n = 0;
      while (received.size() < 64 * 1024 && ReadFile(r, buffer, sizeof buffer, &n, nullptr) &&
             n > 0)
        received.append(buffer, n);
      on_console_control(CTRL_C_EVENT);
      Sleep(pause_ms);
      while (ReadFile(r, buffer, sizeof buffer, &n, nullptr) && n > 0)
        received.append(buffer, n);
    });
  }
};

// A read that would wait on a pipe ends by the interrupt, whether it came while the read
// waited or just before it began: then there was no call to cancel, and the read must not
// start to wait. Were it to wait on regardless, a byte sent after five seconds would end it.
TEST_F(Win32Interrupts, ReadOnAPipeCannotMissAnInterrupt) {
  for (const DWORD delay_ms : {0, 300}) {
    std::thread interrupter;
    if (delay_ms == 0) {
      on_console_control(CTRL_C_EVENT);
    } else {
      interrupter = std::thread([=] {
        Sleep(delay_ms);
        on_console_control(CTRL_C_EVENT);
      });
    }
    const HANDLE w = write_end;
    std::thread rescue([w] {
      Sleep(5000);
      DWORD put = 0;
      WriteFile(w, "x", 1, &put, nullptr);
    });
    PlatformFile file = file_of(read_end);
    char byte = 0;
    long got = 0;
    int signal = 0;
    try {
      got = platform_read(file, &byte, 1);
    } catch (const Interrupted& interrupted) {
      signal = interrupted.signal;
    }
    if (interrupter.joinable()) interrupter.join();
    EXPECT_EQ(signal, 2) << "interrupt after " << delay_ms << " ms: the read gave " << got;
    rescue.detach();  // it writes into the pipe, which stays open until the test ends
    forget_interrupt();
  }
}

// Lines enough to fill a pipe many times over.
std::string many_lines() {
  std::string data;
  for (int i = 0; data.size() < (std::size_t{1} << 20); ++i)
    data += "line " + std::to_string(i) + "\r\n";
  return data;
}

// An interrupt while a file's write waits on a slow reader does not cut it: a cancelled
// write would not tell the bytes it had passed on, and writing them again would repeat
// them. The reader gets every byte once, in order.
TEST_F(Win32Interrupts, FileWriteToAPipeIsNotCutAndWritesNoByteTwice) {
  const std::string data = many_lines();
  std::string received;
  std::thread reading = reader(received, 0);
  PlatformFile file = file_of(write_end);
  EXPECT_EQ(platform_write(file, data.data(), data.size()), 0);
  CloseHandle(write_end);
  write_end = nullptr;
  reading.join();
  EXPECT_EQ(pending_interrupt(), 2);
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "bytes written twice or lost";
}

// Standard output whose reader has stopped does not hold up a run that an interrupt ends:
// the write waiting on it is cut, and says no more than the reader has had. (Its caller
// writes nothing more once it is cut, so nothing is written twice.) Were it to wait on
// regardless, a reader back after five seconds would let it end.
TEST_F(Win32Interrupts, StandardOutputWriteIsCutAndClaimsNoMoreThanWentOut) {
  const std::string data = many_lines();
  std::string received;
  std::thread reading = reader(received, 5000);  // a reader that has stopped
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  const auto start = GetTickCount64();
  const long put = write_standard(1, data.data(), data.size());
  const auto waited = GetTickCount64() - start;
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  CloseHandle(write_end);
  write_end = nullptr;
  reading.join();
  EXPECT_LT(waited, 4000u) << "the write waited for its reader";
  EXPECT_GE(put, 0);
  EXPECT_LT(static_cast<std::size_t>(put), data.size());
  EXPECT_LE(static_cast<std::size_t>(put), received.size());
  EXPECT_TRUE(data.starts_with(received)) << "the reader got bytes twice";
}

}  // namespace
}  // namespace tarnwick

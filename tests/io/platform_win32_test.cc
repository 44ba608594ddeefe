// The Win32 platform layer: names in the OEM code page, drive and share roots, long paths,
// file identity, and the system's refusals as failure codes, through the table of Win32
// errors and the errno values that stand for them.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>

#include "io/platform.h"
#include "io/platform_impl.h"
#include "io/platform_win32.h"
#include "io/run_error.h"
#include "io/text_file.h"
#include "test_util.h"

namespace tarnwick {
namespace {

using testing::error_of;
using testing::ScratchDir;

// wine's own marker; a Windows ntdll has no such export.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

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
// server or share as a missing path, a write-protected disk as denied access, a drive that
// is not ready or no unit at all as an unknown error, which for a read or write is an
// access error and never "Too many files".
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
      {"path not found", ERROR_PATH_NOT_FOUND, {53, 76, 76, 75, 75, 75, 53}},
      {"no such drive", ERROR_INVALID_DRIVE, {53, 76, 76, 75, 75, 75, 53}},
      {"bad network path", ERROR_BAD_NETPATH, {53, 76, 76, 75, 75, 75, 53}},
      {"bad network name", ERROR_BAD_NET_NAME, {53, 76, 76, 75, 75, 75, 53}},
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

}  // namespace
}  // namespace tarnwick

/*
 * Checks the extended-length form against the real Windows calls, so the results for relative
 * paths depend on the folder the tests run in. Absolute paths are compared with fixed texts,
 * relative ones with a prefix built from the current folder. The paths need not exist, because
 * Windows makes a path full without looking for it on the disk.
 */
#include "mailfolder/long_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::wstring currentFolder() {
  wchar_t buffer[32768];
  DWORD length = GetCurrentDirectoryW(32768, buffer);
  std::wstring folder(buffer, length);
  // A drive's root comes back as "C:\"; without the separator the tests can append "\mail" and not
  // double it.
  if (folder.ends_with(L'\\')) folder.pop_back();
  return folder;
}

// For failure messages: a character beyond ASCII shows as "?", so the path on Z: reads "po?ta".
std::string narrow(const std::wstring& wide) {
  std::string text;
  for (wchar_t c : wide) text.push_back(c < 128 ? static_cast<char>(c) : '?');
  return text;
}

TEST(ExtendedLengthPath, AbsolutePathsGetThePrefixOfTheirKind) {
  struct Case {
    std::wstring path;
    std::wstring extended;
  };
  const std::vector<Case> cases = {
      {L"C:\\mail\\new", L"\\\\?\\C:\\mail\\new"},
      {L"C:/mail/new", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\mail/new", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\mail\\new\\", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\mail\\new\\\\", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\mail\\new/", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\mail\\.\\old\\..\\new", L"\\\\?\\C:\\mail\\new"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"C:/", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\mail", L"\\\\?\\UNC\\server\\share\\mail"},
      {L"//server/share/mail/", L"\\\\?\\UNC\\server\\share\\mail"},
      {L"\\\\server\\share\\", L"\\\\?\\UNC\\server\\share"},
      {L"Z:\\po\u0161ta", L"\\\\?\\Z:\\po\u0161ta"},
  };
  for (const auto& c : cases) EXPECT_EQ(extendedLengthPath(c.path), c.extended) << narrow(c.path);
}

TEST(ExtendedLengthPath, PathsAlreadyExtendedDevicesAndNothingStayAsTheyAre) {
  // The third path keeps its trailing separator, because an extended path is returned before any
  // are dropped.
  for (std::wstring path : {L"\\\\?\\C:\\mail\\new", L"\\\\?\\UNC\\server\\share\\mail",
                            L"\\\\?\\C:\\mail\\new\\", L"\\\\.\\pipe\\mail", L""}) {
    EXPECT_EQ(extendedLengthPath(path), path) << narrow(path);
  }
}

TEST(ExtendedLengthPath, RelativePathsAreMadeFullFirst) {
  std::wstring here = currentFolder();
  std::wstring expectedPrefix =
      here.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + here.substr(2) : L"\\\\?\\" + here;
  EXPECT_EQ(extendedLengthPath(L"mail\\new"), expectedPrefix + L"\\mail\\new");
  EXPECT_EQ(extendedLengthPath(L"mail/new/"), expectedPrefix + L"\\mail\\new");
  EXPECT_EQ(extendedLengthPath(L"."), expectedPrefix);
  // A current folder on a share has no drive letter to build the expected path from.
  if (here.size() >= 2 && here[1] == L':') {
    EXPECT_EQ(extendedLengthPath(L"\\mail"), L"\\\\?\\" + here.substr(0, 2) + L"\\mail")
        << "the current drive's root";
  }
  // Drive-relative: in that drive's current folder, whichever drive is current.
  for (std::wstring drive : {L"C:", L"Y:"}) {
    std::wstring driveRelative = extendedLengthPath(drive + L"folder");
    // Only the two ends are checked, since the part between them is that drive's current folder,
    // which the test does not know.
    EXPECT_TRUE(driveRelative.starts_with(L"\\\\?\\" + drive + L"\\")) << narrow(driveRelative);
    EXPECT_TRUE(driveRelative.ends_with(L"\\folder")) << narrow(driveRelative);
    // The search starts at 4 to pass over the prefix, whose own first two separators would match.
    EXPECT_EQ(driveRelative.find(L"\\\\", 4), std::wstring::npos) << narrow(driveRelative);
  }
}

TEST(ExtendedLengthPath, APathBeyond260CharactersKeepsEveryCharacter) {
  std::wstring deep = L"C:";
  // Ten parts of 19 characters and twenty of 20, with "C:" in front, make 592.
  for (int i = 0; i < 30; ++i) deep += L"\\folder" + std::to_wstring(i) + L"-0123456789";
  ASSERT_GT(deep.size(), 260u);
  EXPECT_EQ(extendedLengthPath(deep + L"\\"), L"\\\\?\\" + deep);
}

TEST(PathInFolder, OneSeparatorBetweenFolderAndName) {
  EXPECT_EQ(pathInFolder(L"\\\\?\\C:\\mail", L"a.CNM"), L"\\\\?\\C:\\mail\\a.CNM");
  // A drive's root already ends in a separator, so none is added.
  EXPECT_EQ(pathInFolder(L"\\\\?\\C:\\", L"a.CNM"), L"\\\\?\\C:\\a.CNM");
  EXPECT_EQ(pathInFolder(L"\\\\?\\UNC\\server\\share", L"*.CNM"),
            L"\\\\?\\UNC\\server\\share\\*.CNM");
}

}  // namespace

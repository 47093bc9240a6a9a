// The Windows program at a console: wine's console, fed through a
// pseudo-terminal. These run only against the .exe (TARNIC_WINDOWS_CONSOLE
// set, TARNIC_UNDER_TEST the wine wrapper); the POSIX program meets the same
// keys as escape sequences, which the paging tests cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/paged_run.h"
#include "tests/pty_session.h"
#include "tests/report_text.h"
#include "tests/temp_folder.h"

namespace {

bool againstWindowsProgram() {
  return std::getenv("TARNIC_WINDOWS_CONSOLE") != nullptr;
}

#define ONLY_AGAINST_THE_WINDOWS_PROGRAM()                                                   \
  if (!againstWindowsProgram())                                                              \
  GTEST_SKIP() << "runs against the Windows program only: set TARNIC_WINDOWS_CONSOLE=1 and " \
                  "TARNIC_UNDER_TEST to tests/wine_tarnic.sh"

// What the terminal shows with wine's cursor moves and line clearing taken out.
std::string withoutEscapes(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

// A subject and a sender in UTF-8, built so no hex escape runs into a letter.
const std::string GREETING = std::string("Gr\xc3\xbc\xc3\x9f") + "e aus K\xc3\xb6ln";
const std::string SENDER = "Ren\xc3\xa9";
const std::string EMOJI = "\xf0\x9f\x93\xac";

// Sixteen full entries: page prompts after the 5th, 10th and 15th.
constexpr int THREE_PAGES = 16;

TEST(WindowsConsole, AltCIsATwoPartCodeNotC) {
  ONLY_AGAINST_THE_WINDOWS_PROGRAM();
  PagedRun run(THREE_PAGES, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  // Meta sends escape: wine's console makes ESC c into Alt+C, whose 0 passes
  // this prompt and whose scan code 46 the next.
  run.press(
      "\x1b"
      "c");
  ASSERT_TRUE(run.waitsAt(3, false)) << "Alt+C switched to continuous display";
  run.press(" ");
  ASSERT_TRUE(run.waitsAt(3, true));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(WindowsConsole, ACharacterBeyond16BitsPassesOnePromptOnly) {
  ONLY_AGAINST_THE_WINDOWS_PROGRAM();
  PagedRun run(THREE_PAGES, {});
  ASSERT_TRUE(run.waitsAt(1, false));
  run.press("\xf0\x9f\x98\x80");  // U+1F600, two UTF-16 units
  ASSERT_TRUE(run.waitsAt(2, false));
  run.press("c");
  ASSERT_TRUE(run.waitsAt(2, true));
  run.press(" ");
  EXPECT_EQ(WEXITSTATUS(run.finish()), 0);
}

TEST(WindowsConsole, UnicodeNamesAndSubjectsReachTheTerminalAsUtf8) {
  ONLY_AGAINST_THE_WINDOWS_PROGRAM();
  TempFolder folder;
  folder.message("u.CNM", "day", GREETING, SENDER);
  Launch launch;
  launch.arguments = {folder.str(), "Zo\xc3\xab", "merk\xc3\xbcr"};
  PtySession session(launch);
  ASSERT_TRUE(session.waitFor(SUMMARY_PROMPT, 20000)) << session.screen();
  std::string shown = withoutEscapes(session.screen());
  EXPECT_NE(shown.find("for Zo\xc3\xab on merk\xc3\xbcr"), std::string::npos) << shown;
  EXPECT_NE(shown.find(GREETING), std::string::npos) << shown;
  EXPECT_NE(shown.find(SENDER), std::string::npos) << shown;
  session.send(" ");
  int status = -1;
  ASSERT_TRUE(session.waitExit(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs the POSIX program just built in place of the one under test.
class PosixProgram {
 public:
  PosixProgram() : saved_(programPath()) { setenv("TARNIC_UNDER_TEST", TARNIC_BINARY, 1); }
  PosixProgram(const PosixProgram&) = delete;
  PosixProgram& operator=(const PosixProgram&) = delete;
  ~PosixProgram() { setenv("TARNIC_UNDER_TEST", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

std::string withoutLoginTime(const std::string& report) {
  return std::regex_replace(report, std::regex("Login time - [^\r\n]*"), "Login time - ");
}

// A report as a frame with each entry's lines after its number taken out,
// and those lines sorted: wine lists a folder in another order than Linux.
struct Entries {
  std::string frame;
  std::vector<std::string> entries;
};

Entries entriesOf(const std::string& report) {
  static const std::regex entry("([0-9]+\\))(\t[^\r\n]*\r?\n(\t[^\r\n]*\r?\n)*)");
  Entries split;
  std::size_t last = 0;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), entry);
       it != std::sregex_iterator(); ++it) {
    split.frame += report.substr(last, static_cast<std::size_t>(it->position(2)) - last);
    split.frame += "<entry>";
    split.entries.push_back(it->str(2));
    last = static_cast<std::size_t>(it->position(2) + it->length(2));
  }
  split.frame += report.substr(last);
  std::sort(split.entries.begin(), split.entries.end());
  return split;
}

TEST(WindowsConsole, AReportToAFileHoldsThePosixProgramsBytesWithCrLf) {
  ONLY_AGAINST_THE_WINDOWS_PROGRAM();
  TempFolder folder;
  folder.message("utf8.CNM", "Mon, 21 Dec 2026", GREETING + " " + EMOJI, SENDER);
  folder.message("latin1.CNM", "day", "caf\xe9 cr\xe8me", "Ren\xe9");
  folder.message("control.CNM", "day", "red \x1b[31m alert", "f");
  fill(folder, 4);
  TempFolder out;
  const std::vector<std::string> arguments = {folder.str(), "Zo\xc3\xab", "mercury"};
  Detached windows = runDetached(arguments, 20000, (out.path() / "windows").string());
  ASSERT_TRUE(windows.finished);
  Detached posix;
  {
    PosixProgram program;
    posix = runDetached(arguments, 20000, (out.path() / "posix").string());
  }
  ASSERT_TRUE(posix.finished);
  EXPECT_EQ(WEXITSTATUS(windows.status), WEXITSTATUS(posix.status));

  std::string windowsBytes = withoutLoginTime(readFile(out.path() / "windows"));
  std::string posixBytes = withoutLoginTime(readFile(out.path() / "posix"));
  ASSERT_NE(posixBytes.find("Zo\xc3\xab"), std::string::npos) << posixBytes;
  ASSERT_NE(posixBytes.find(PAGE_PROMPT), std::string::npos) << "a page prompt, answered at once";
  std::string withCrLf = std::regex_replace(posixBytes, std::regex("\n"), "\r\n");
  Entries fromWindows = entriesOf(windowsBytes);
  Entries fromPosix = entriesOf(withCrLf);
  ASSERT_EQ(fromPosix.entries.size(), 7u) << withCrLf;
  EXPECT_EQ(fromWindows.frame, fromPosix.frame);
  EXPECT_EQ(fromWindows.entries, fromPosix.entries);
}

}  // namespace

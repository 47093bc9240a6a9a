// What the end-to-end tests look for in a report, and how they read one.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/message_text.h"
#include "tests/pty_session.h"
#include "tests/temp_folder.h"

// The opening lines for user "ann" on server "mercury", up to the first entry.
inline const std::regex OPENING(
    "Retreiving NewMail information for ann on mercury\n"
    "Login time - (Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n\n\n");

inline bool echoOn(const PtySession& session) {
  termios t = session.modes();
  return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
}

inline std::string readReport(const std::filesystem::path& path) {
  return asReport(readFile(path));
}

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline Launch launchOf(std::vector<std::string> arguments) {
  Launch launch;
  launch.arguments = std::move(arguments);
  return launch;
}

// True when the program, writing its report to `report`, waits for a key with
// exactly `prompts` page prompts written and, if `summary`, the summary too:
// in the terminal's wait modes, and still a moment later.
inline bool waitsAt(PtySession& session, const std::filesystem::path& report, std::size_t prompts,
                    bool summary) {
  for (int tries = 0; tries < scaled(100); ++tries) {
    session.drain(20);
    std::string text = readReport(report);
    bool atSummary = text.ends_with(SUMMARY_PROMPT);
    if (text.ends_with(summary ? SUMMARY_PROMPT : PAGE_PROMPT) &&
        count(text, PAGE_PROMPT) == prompts && atSummary == summary) {
      if (!session.waitForKeyWaitModes(true)) return false;
      // Every byte is handed over as it comes: Enter as 13, Ctrl-S and
      // Ctrl-Q as keys rather than as the terminal's flow control.
      EXPECT_EQ(session.modes().c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u);
      session.drain(100);
      return session.running() && readReport(report) == text;
    }
  }
  ADD_FAILURE() << "not waiting as expected:\n" << readReport(report);
  return false;
}

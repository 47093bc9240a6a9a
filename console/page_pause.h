// Stops a long report after each screenful until a key is pressed.
#pragma once

#include "console/console_stream.h"
#include "console/keyboard.h"

constexpr int PAGE_LINES = 20;

// The run's page state: the lines written since the last pause, and whether
// the report has switched to continuous output (by the "c" option, or by the
// answer C or c at a prompt; once set it stays set).
class Pager {
 public:
  Pager(bool continuous, ConsoleStream& report, KeySource& keys)
      : continuous_(continuous), report_(report), keys_(keys) {}

  // Counts report lines toward the page.
  void count(int lines) { linesOnPage += lines; }
  // Called after each complete entry: once a screenful is counted it asks for
  // a key, unless the output is continuous.
  void pauseIfPageFull();
  // Writes `prompt`, shows it, and waits for one key; once the report has
  // failed it returns NO_KEYBOARD_KEY at once.
  int promptForKey(const char* prompt);

 private:
  int linesOnPage = 0;
  bool continuous_;
  ConsoleStream& report_;
  KeySource& keys_;
};

#include "console/page_pause.h"

int promptForKey(ConsoleStream& report, KeySource& keys, const char* prompt) {
  report.text(prompt);
  report.flush();
  return keys.readKey();
}

void pauseIfPageFull(int& linesOnPage, bool& continuous, ConsoleStream& report, KeySource& keys) {
  if (linesOnPage < PAGE_LINES || continuous) return;
  linesOnPage = 0;
  int key =
      promptForKey(report, keys, "Strike any key for next page or C for continuous display...");
  report.lineEnd().lineEnd();
  if (key == 'C' || key == 'c') continuous = true;
}

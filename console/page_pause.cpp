#include "console/page_pause.h"

int Pager::promptForKey(const char* prompt) {
  report_.text(prompt);
  report_.flush();
  // A prompt that could not be shown is not waited on.
  if (report_.failed()) return NO_KEYBOARD_KEY;
  return keys_.readKey();
}

void Pager::pauseIfPageFull() {
  if (linesOnPage < PAGE_LINES || continuous_) return;
  linesOnPage = 0;
  int key = promptForKey("Strike any key for next page or C for continuous display...");
  report_.lineEnd().lineEnd();
  if (key == 'C' || key == 'c') continuous_ = true;
}

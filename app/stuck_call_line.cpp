/*
 * Words the one line on standard error that says why a report ended early. printReadingEnd picks
 * the cause and leaves a call that gave no answer to printStuckCall, which adds the time waited
 * and, if known, the call and its file. Text from outside goes through textMaskingControls in
 * both.
 */
#include "app/stuck_call_line.h"

#include <algorithm>

namespace {

// The phrases for a message end in a space because the caller appends the name directly.
const char* callText(FolderCall what) {
  switch (what) {
    case FolderCall::openingFolder:
      return "opening the folder";
    case FolderCall::listing:
      return "listing the folder";
    case FolderCall::openingMessage:
      return "opening ";
    case FolderCall::reading:
      return "reading ";
    case FolderCall::closingMessage:
      return "closing ";
    case FolderCall::closingFolder:
      return "closing the folder";
  }
  // Reached only by a value outside the cases above.
  return "waiting";
}

// Whole seconds as a number; a deadline set in milliseconds with up to three decimals.
void printSeconds(ConsoleStream& errors, SteadyClock::duration deadline) {
  auto ms = static_cast<unsigned long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count());
  errors.number(ms / 1000);
  unsigned long fraction = ms % 1000;
  // Also ensures that the digits below contain one that is not zero.
  if (fraction == 0) return;
  // Adding 1000 keeps leading zeros: for 2050 ms the fraction 50 becomes "1050", then "050", then
  // "05", and 2.05 is printed.
  std::string digits = std::to_string(1000 + fraction).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  errors.text(".").text(digits);
}

}  // namespace

void printStuckCall(ConsoleStream& errors, const std::string& mailPath,
                    SteadyClock::duration deadline, const StuckCall& stuck) {
  // The name comes from the folder, the path from the command line: neither
  // may drive the terminal.
  errors.text("tarnic: ").textMaskingControls(mailPath).text(": no answer for ");
  // The time covers all deadlines that passed: three of 5 s print 15. A count below one is taken
  // as one.
  printSeconds(errors, deadline * std::max(stuck.deadlines, 1));
  if (stuck.shown) {
    errors.text(" s while ").text(callText(stuck.what)).textMaskingControls(stuck.name);
  } else {
    errors.text(" s, and the process reading the folder showed no call");
  }
  errors.text("; the report ends here").lineEnd();
}

void printReadingEnd(ConsoleStream& errors, const std::string& mailPath,
                     SteadyClock::duration deadline, ReadingEnd end,
                     const std::optional<StuckCall>& stuck) {
  if (end == ReadingEnd::noAnswer && stuck) {
    printStuckCall(errors, mailPath, deadline, *stuck);
    return;
  }
  const char* why = nullptr;
  if (end == ReadingEnd::helperLost) {
    why = ": the process reading the folder ended before it had finished";
  } else if (end == ReadingEnd::folderHeld) {
    why = ": an earlier check still waits for an answer from this folder's file system";
  }
  // A complete reading prints nothing, and neither does noAnswer without a recorded call.
  if (why == nullptr) return;
  errors.text("tarnic: ").textMaskingControls(mailPath).text(why);
  errors.text("; the report ends here").lineEnd();
}

// Stops a long report after each screenful until a key is pressed.
#pragma once

#include "console/console_stream.h"
#include "console/keyboard.h"

constexpr int PAGE_LINES = 20;

// Called after each complete entry. Once `linesOnPage` reaches a screenful it
// asks for a key, unless `continuous` is set; the answer C or c sets it.
void pauseIfPageFull(int& linesOnPage, bool& continuous, ConsoleStream& report, KeySource& keys);

// Writes `prompt`, shows it, and waits for one key.
int promptForKey(ConsoleStream& report, KeySource& keys, const char* prompt);

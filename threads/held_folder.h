// A helper that could not be ended (a call on a file system that neither
// answers nor lets a fatal signal end it) stays until the file system answers
// or goes. Runs after it must not leave one more such helper each: a helper
// marks the folder it reads, and a later run that finds the mark of a helper
// that was told to end and has not looks no further. The mark is found
// without a request to the folder's file system.
#pragma once

#include <string>

// In a helper, before it touches the folder: marks it as read by this process
// for as long as the process lives. Returns the descriptor that holds the
// mark (to be kept open), or -1 where there is none.
int markFolderRead(const std::string& folderKey);

// Takes the mark away before the helper ends: the descriptor of the mark
// may have been copied into descriptor tables of its threads, so closing it
// here alone would not.
void unmarkFolderRead(int mark);

// Whether a helper of an earlier run that was ended still waits on the folder.
bool endedHelperStillHolds(const std::string& folderKey);

// The key of the folder at `mailPath`: its path made absolute without asking
// any file system.
std::string folderKeyOf(const std::string& mailPath);

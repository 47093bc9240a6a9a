// A helper that could not be ended (a call on a file system that neither
// answers nor lets a fatal signal end it) stays until the file system answers
// or goes. Runs after it must not leave one more such helper each: a helper
// holds a mark on the folder it reads, and a later run that finds the mark
// held by a helper of this user's that the kernel is ending looks no further.
// The mark is found without a request to the folder's file system.
#pragma once

#include <string>

// What a run finds on the folder before it starts a helper.
struct FolderMark {
  // A helper of an earlier run that the kernel is ending still holds it.
  bool held = false;
  // Otherwise the mark for the helper to hold for as long as it lives (a
  // descriptor of this process, to be handed on), or -1 where none could be
  // taken.
  int descriptor = -1;
};

// Looks for a held mark on the folder, and takes one for the helper to come.
FolderMark markFolder(const std::string& folderKey);

// The name a folder's mark takes where nobody holds it: abstract, without
// its leading NUL, as the kernel's table of sockets lists it. Empty where no
// mark is kept.
std::string folderMarkName(const std::string& folderKey);

// In the helper, before it ends: takes the mark away. The descriptor of the
// mark may have been copied into descriptor tables of its threads, so closing
// it here alone would not.
void unmarkFolderRead(int mark);

// The key of the folder at `mailPath`: its path made absolute without asking
// any file system.
std::string folderKeyOf(const std::string& mailPath);

// A reader opens and closes a descriptor for every message it reads. While
// the process's threads share one descriptor table, each of those calls
// takes the table's lock and counts references that one thread alone would
// not, and the report's own calls pay the same. So a reader takes a copy of
// the table for itself, where the system allows: it holds the folder, and
// what the reader opens stays its own.
#pragma once

// For the calling thread; true when it now has a table of its own. Where the
// system has no such copy, or the copy fails, the thread goes on with the
// shared one, which costs only time.
bool useOwnDescriptorTable();

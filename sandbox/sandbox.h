// Confinement: once the program holds what it needs (the terminal, the time
// zone, the open folder) and is about to read the first message, it gives up
// what it never needs again, so that code run inside it by a hostile message
// cannot change files, start programs, reach the network or other processes,
// or type into a terminal.
//
// The order: closeDescriptorsExcept (descriptors/close_descriptors.h), then
// confineProcess on one thread, then confineCallingThread on each thread that
// was already running when confineProcess was called. Threads started later
// inherit the confinement.
#pragma once

#include <span>

// Best effort and irreversible: where the system offers no confinement, or a
// layer of it fails, the process goes on with the rest and nothing is
// reported. Descriptors already open keep working: the process may go on
// reading and writing them, and driving the terminal's modes. `readFolder`,
// when given, is the open folder whose files the process goes on to read:
// reading there is allowed anyway, but saying so at the folder itself spares
// each of its files' opens the check of every folder above it.
void confineProcess(int readFolder = -1);

// Gives the calling thread the same file-system restriction as the thread
// that called confineProcess (the system call filter covers every thread
// already). For a thread that was running before confineProcess; safe from
// any thread, and only after confineProcess has returned. True when the
// thread is now confined; false where the system has no such restriction, or
// the process has not confined itself yet.
bool confineCallingThread();

// For a helper process that reads one folder for another process, once it
// has started every thread it uses: as confineProcess, but reading only
// beneath `folders` and of the regular files `files` (the targets of links
// among the folder's names), no thread or process started from now on, and
// an address space of what is mapped now and 256 MiB more.
void confineHelperProcess(std::span<const int> folders, std::span<const int> files);

// For a process that reads the folder through a helper process and from
// then on only writes its report, reads keys and the helper's pipe: the
// same, but nothing at all may be opened. Descriptors already open keep
// working.
void confineReportProcess();

// What the kernel says about this user's processes (Linux, from /proc): which
// of them hold a given socket, and whether the kernel is ending one.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

// This user's processes with the socket `inode` in one of their threads'
// descriptor tables.
std::vector<pid_t> processesHolding(ino_t inode);

// Whether the kernel is ending process `pid`: SIGKILL waits in one of its
// threads, as in a thread held in a call that no signal ends. Its first
// thread having ended says nothing: the others may go on for good.
bool killPending(pid_t pid);

// Whether a thread's status text (/proc/PID/task/TID/status) has SIGKILL
// waiting, for the thread or for its process.
bool killPendingIn(std::string_view status);

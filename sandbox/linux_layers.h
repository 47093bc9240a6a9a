// The layers of the confinement on Linux, each best effort: true when the
// kernel took it.
#pragma once

// Landlock: no file or folder can be written, made, removed, renamed, linked
// or truncated from now on; reading stays open everywhere.
bool restrictFileSystemWrites();

// seccomp: the system calls the check never makes fail with an error.
bool denySystemCalls();

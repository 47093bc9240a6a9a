// Confinement: once the program holds what it needs (the terminal, the time
// zone, the open folder), it gives up what it never needs again, so that a
// fault found by a hostile message cannot change files, start programs or
// reach the network.
#pragma once

// Best effort and irreversible: where the system offers no confinement, or
// setting it up fails, the process goes on as before and nothing is reported.
// Call it before any thread starts: threads started later inherit it.
void confineProcess();

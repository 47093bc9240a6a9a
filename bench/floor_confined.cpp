// The confined floor gives up what the program gives up, through the
// program's own confinement.
#include "sandbox/sandbox.h"

extern "C" void floorConfine(int folder) {
  confineProcess(folder);
}

// Systems without a confinement of ours: the process keeps all it has.
//
// The next step on OpenBSD is pledge("stdio rpath tty", nullptr): from that
// point on it can still read files, write to descriptors it holds and drive
// the terminal, and nothing else.
#include "sandbox/sandbox.h"

void confineProcess(int) {}

void confineHelperProcess(std::span<const int>, std::span<const int>) {}

void confineReportProcess() {}

bool confineCallingThread() {
  return false;
}

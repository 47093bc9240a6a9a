// Built without libseccomp: no system call filter; Landlock still applies.
#include "sandbox/linux_layers.h"

bool filterRefusesTruncating() {
  return false;
}

bool allowOnlyCheckSystemCalls() {
  return false;
}

bool allowOnlyHelperSystemCalls() {
  return false;
}

bool allowOnlyReportSystemCalls() {
  return false;
}

// The hint a spinning thread gives the CPU (less power, and its sibling
// hyperthread gets the core); nothing where the architecture has none.
#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
inline void cpuRelax() {
  _mm_pause();
}
#elif defined(__aarch64__)
inline void cpuRelax() {
  asm volatile("yield");
}
#else
inline void cpuRelax() {}
#endif

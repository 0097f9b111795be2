#pragma once
// Copies of whole frames and pixel rows, as memmove. Under the thread checker
// they are left out of its instrumentation: shadow checks of every byte of
// every presented frame made a checked game run several times slower, and
// the buffers these copy pass between threads only under locks the checker
// still sees, so its view of the hand-overs is kept.
#include <cstddef>
#include <cstring>

namespace plat {

#if defined(__SANITIZE_THREAD__)
void CopyBytes(void* dst, const void* src, size_t bytes);
#else
inline void CopyBytes(void* dst, const void* src, size_t bytes) { std::memmove(dst, src, bytes); }
#endif

}  // namespace plat

/*
 * With glibc, malloc_trim hands free heap memory back, keeping no extra at the top; with other C
 * libraries the call does nothing.
 */
#include "platform/free_memory.h"

#include <malloc.h>

namespace halvane::platform {

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace halvane::platform

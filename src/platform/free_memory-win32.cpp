#include "platform/free_memory.h"

#include <malloc.h>

namespace halvane::platform {

// The C runtime's heap gives whole free regions back to the system itself;
// _heapmin returns the rest it can.
void ReleaseFreeMemory() { _heapmin(); }

// Windows' heap maps a block of about a megabyte or more on its own, and
// unmaps it when it is freed.
void ReturnLargeBlocksWhenFreed() {}

}  // namespace halvane::platform

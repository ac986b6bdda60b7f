#include "platform/free_memory.h"

#include <malloc.h>

namespace halvane::platform {

// The C runtime's heap gives whole free regions back to the system itself;
// _heapmin returns the rest it can.
void ReleaseFreeMemory() { _heapmin(); }

}  // namespace halvane::platform

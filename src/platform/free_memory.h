#pragma once

namespace halvane::platform {

// Gives the allocator's free memory back to the operating system, so that
// the resident size falls again after a burst. Takes a few milliseconds on
// a large heap: call it rarely, off the request path. On Windows the C
// runtime's _heapmin.
void ReleaseFreeMemory();

}  // namespace halvane::platform

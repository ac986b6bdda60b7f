#pragma once

namespace halvane::platform {

// Gives the allocator's free memory back to the operating system, so that
// the resident size falls again after a burst. Takes a few milliseconds on
// a large heap: call it rarely, off the request path. On Windows the C
// runtime's _heapmin.
void ReleaseFreeMemory();

// Has the allocator give a large block (from 256 KiB) back to the system as
// soon as it is freed, and trim a heap's free top at once, instead of raising
// its limits after each large block it frees: a workstation program sees a
// large request rarely, and should not keep its megabytes for the next one.
// Called once at start. Windows' heap does so by itself.
void ReturnLargeBlocksWhenFreed();

}  // namespace halvane::platform

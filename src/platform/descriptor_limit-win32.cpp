#include "platform/descriptor_limit.h"

namespace halvane::platform {

namespace {
// Sockets and files are kernel handles on Windows, bounded only by memory;
// this figure only caps the connections we hold at a size that stays cheap.
constexpr size_t kHandleBudget = 16384;
}  // namespace

base::Status RaiseDescriptorLimit() { return base::Status::Ok(); }

size_t DescriptorLimit() { return kHandleBudget; }

}  // namespace halvane::platform

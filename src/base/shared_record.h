#pragma once

#include <utility>

#include "base/mutex.h"

namespace halvane::base {

// A small plain record that one side fills where events happen and another
// reads whole, from any thread.
template <typename T>
class SharedRecord {
 public:
  SharedRecord() = default;
  explicit SharedRecord(T value) : value_(std::move(value)) {}
  SharedRecord(const SharedRecord&) = delete;
  SharedRecord& operator=(const SharedRecord&) = delete;

  // A copy of the record as it is now.
  T Get() const {
    MutexLock lock(&mutex_);
    return value_;
  }

  void Set(T value) {
    MutexLock lock(&mutex_);
    value_ = std::move(value);
  }

  // Changes the record under its lock; `change` must not call back into it.
  template <typename Change>
  void Update(Change change) {
    MutexLock lock(&mutex_);
    change(value_);
  }

 private:
  mutable Mutex mutex_;
  T value_ GUARDED_BY(mutex_);
};

}  // namespace halvane::base

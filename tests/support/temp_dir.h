#pragma once

#include <string>

namespace halvane::support {

// A fresh temporary directory, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path() joined with a relative name, with the platform's separator.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace halvane::support

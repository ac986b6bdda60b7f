/*
 * Finds the built PE images by name in the HALVANE_PE_FIXTURES folder and copies them.
 */
#include "support/pe_fixture.h"

#include <filesystem>
#include <system_error>

namespace halvane::support {

std::string PeFixture(const std::string& name) { return std::string(HALVANE_PE_FIXTURES) + "/" + name + ".exe"; }

bool CopyPeFixture(const std::string& name, const std::string& path) {
  // Passing this makes a failed copy return false instead of throwing.
  std::error_code error;
  return std::filesystem::copy_file(PeFixture(name), path, std::filesystem::copy_options::overwrite_existing,
                                    error);
}

}  // namespace halvane::support

#include "support/pe_fixture.h"

#include <cstdlib>
#include <fstream>

namespace halvane::support {

bool MakePeFile(const std::string& path, const std::string& rc, bool pe32) {
  std::ofstream(path + ".rc") << rc;
  // The host preprocessor serves: the scripts include nothing.
  std::string windres = std::string("x86_64-w64-mingw32-windres --preprocessor=cpp -O coff ") +
                        (pe32 ? "-F pe-i386 " : "") + "'" + path + ".rc' -o '" + path + ".o'";
  std::string ld = std::string(pe32 ? "i686-w64-mingw32-ld" : "x86_64-w64-mingw32-ld") + " --entry=0 -nostdlib '" +
                   path + ".o' -o '" + path + "'";
  return std::system(windres.c_str()) == 0 && std::system(ld.c_str()) == 0;
}

std::string VersionResourceScript(const std::string& file_version, const std::string& product_version) {
  return "1 VERSIONINFO\nFILEVERSION " + file_version + "\nPRODUCTVERSION " + product_version +
         "\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"040904b0\"\n  BEGIN\n"
         "   VALUE \"FileVersion\", \"" +
         file_version + "\"\n  END\n END\nEND\n";
}

}  // namespace halvane::support

/*
 * Names the Windows defaults as absolute paths; raw strings keep their backslashes unescaped.
 */
#include "platform/program_defaults.h"

namespace halvane::platform {

std::string DefaultBrowserProgram() { return R"(C:\Program Files\Internet Explorer\iexplore.exe)"; }

std::string DefaultGalileoProgram() { return R"(C:\fp\swdir\viewpoint.exe)"; }

}  // namespace halvane::platform

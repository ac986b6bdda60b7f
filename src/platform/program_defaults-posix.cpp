/*
 * Names the POSIX defaults: a bare name for PATH lookup and an absolute path.
 */
#include "platform/program_defaults.h"

namespace halvane::platform {

std::string DefaultBrowserProgram() { return "xdg-open"; }

std::string DefaultGalileoProgram() { return "/opt/galileo/viewpoint"; }

}  // namespace halvane::platform

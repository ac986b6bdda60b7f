#pragma once

#include <string>

namespace halvane::platform {

// The program that opens the Amadeus bridge page when the settings name none:
// Internet Explorer's fixed path on Windows, "xdg-open" found on PATH on POSIX.
std::string DefaultBrowserProgram();

// Where Galileo Viewpoint is installed when the settings name no other place.
std::string DefaultGalileoProgram();

}  // namespace halvane::platform

#pragma once

#include "base/status.h"
#include "config/services.h"

namespace halvane::galileo {

// Runs Galileo Viewpoint (the setting `galileo_program`, by default its
// installation path on the platform) without arguments and waits until it ends. When the program does not exist,
// opens the installation page "http://<web site host>/galileo_installation" with the default handler instead.
// Returns the error of the failed step: the program cannot start or exits with a status other than 0, or the page
// cannot be handed over.
base::Status Start(const config::Services& services);

}  // namespace halvane::galileo

/*
 * Carries out the installer's add or remove on the hosts file and reports the result as one
 * printed line and an exit code. Both directions use the same record file beside the program: the
 * add writes it and the remove reads it, so its path must be worked out the same way in both.
 */
#include "app/hosts_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/installed_entries.h"
#include "hosts/local_host_names.h"
#include "platform/hosts_location.h"
#include "platform/user_dirs.h"

namespace halvane::app {

namespace {

// Returns the failure exit code, so that a caller can print and leave in one statement.
int Failed(const base::Status& status) {
  std::fprintf(stderr, "hosts file not changed: %s\n", status.text().c_str());
  return 1;
}

}  // namespace

int RunHostsAction(HostsAction action, const config::Settings& settings) {
  // Beside the program: under Program Files only administrators may write
  // it, so no user can plant names for the removal to take.
  std::string program;
  if (base::Status found = platform::ExecutablePath(&program); !found.ok()) return Failed(found);
  std::string record = (std::filesystem::path(program).parent_path() / "hosts-entries.txt").string();
  std::string hosts = platform::HostsFilePath();
  std::vector<std::string> names;
  // Whatever is not kAdd goes to the removal, kNone included, so call this only with a real
  // action.
  if (action == HostsAction::kAdd) {
    base::Status added = hosts::AddRecordedEntries(hosts::LocalHostTable(settings), hosts, record, &names);
    if (!added.ok()) return Failed(added);
    // No names with an ok status means there was nothing to add, which still counts as success.
    std::printf("%s\n", names.empty() ? "hosts file holds every entry already"
                                      : (hosts::JoinNames(names) + " added to hosts file").c_str());
  } else {
    base::Status removed = hosts::RemoveRecordedEntries(hosts, record, &names);
    if (!removed.ok()) return Failed(removed);
    std::printf("%s\n", names.empty() ? "no recorded entry in the hosts file"
                                      : (hosts::JoinNames(names) + " removed from hosts file").c_str());
  }
  return 0;
}

}  // namespace halvane::app

#include "app/status_page.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/status_html.h"
#include "base/json_escape.h"
#include "base/utc_time.h"
#include "http/accept.h"
#include "server/certificate_facts.h"

namespace halvane::app {

namespace {

using nlohmann::ordered_json;
using TimePoint = std::chrono::system_clock::time_point;

ordered_json Time(const std::optional<TimePoint>& time) {
  return time ? ordered_json(base::FormatUtc(*time)) : ordered_json(nullptr);
}

ordered_json Listener(const std::string& name, const std::string& address, int port, bool open) {
  return {{"name", name}, {"address", address}, {"port", port}, {"open", open}};
}

ordered_json Certificate(const RunningListeners::View& listeners, const std::string& host, TimePoint now) {
  std::optional<server::CertificateFacts> facts;
  if (listeners.tls != nullptr) {
    if (auto context = listeners.tls->Get()) facts = server::FactsOf(*context, host, now);
  }
  if (!facts) return {{"loaded", false}};
  return {{"loaded", true},
          {"subject", facts->subject},
          {"alternativeNames", facts->alternative_names},
          {"notAfter", facts->not_after},
          {"daysLeft", facts->expiry.days_left},
          {"expired", facts->expiry.expired},
          {"validFor", host},
          {"problem", facts->host_problem}};
}

ordered_json Hosts(const hosts::HostsStatus& status) {
  ordered_json entries = ordered_json::array();
  for (const hosts::HostsEntry& entry : status.entries) {
    entries.push_back({{"host", entry.name}, {"address", entry.address}, {"present", entry.present}});
  }
  return {{"path", status.path}, {"entries", entries}, {"problem", status.problem}};
}

ordered_json Central(const config::CentralLoad& load) {
  return {{"at", Time(load.at)}, {"loaded", load.at.has_value() && load.error.empty()}, {"error", load.error}};
}

ordered_json Update(const update::UpdateStatus& status) {
  if (!status.checked_at)
    return {{"checkedAt", nullptr}, {"ok", false}, {"outcome", "not checked since the start"}};
  return {{"checkedAt", Time(status.checked_at)}, {"ok", status.ok}, {"outcome", status.outcome}};
}

std::string StateName(telephony::MonitorStatus::State state) {
  switch (state) {
    case telephony::MonitorStatus::State::kConnected:
      return "connected";
    case telephony::MonitorStatus::State::kReconnecting:
      return "reconnecting";
    case telephony::MonitorStatus::State::kNotStarted:
      break;
  }
  return "not started";
}

ordered_json Telephony(const telephony::MonitorStatus& status) {
  return {{"monitor", StateName(status.state)}, {"since", Time(status.since)}, {"lastError", status.last_error}};
}

ordered_json CrsTransfer(const crs_transfer::CrsTransfer& crs) {
  std::shared_ptr<const crs_transfer::CrsTransferSet> set = crs.CurrentSet();
  ordered_json directories = ordered_json::array();
  if (set == nullptr) return {{"agentId", 0}, {"directories", directories}};
  for (const auto& d : set->directories) {
    ordered_json upload = nullptr;
    if (auto last = d->LastUpload()) {
      upload = {{"file", last->file}, {"at", Time(last->at)}, {"outcome", last->ok ? "uploaded" : "failed"}};
    }
    directories.push_back(
        {{"type", d->type}, {"directory", d->directory}, {"state", d->State()}, {"lastUpload", upload}});
  }
  return {{"agentId", set->agent_id}, {"directories", directories}};
}

}  // namespace

StatusPage::StatusPage(StatusSources sources, Clock now) : sources_(sources), now_(std::move(now)) {}

ordered_json StatusPage::Collect() const {
  const config::Settings& settings = sources_.settings;
  const config::Configuration& configuration = sources_.configuration;
  RunningListeners::View listeners = sources_.listeners.Read();
  size_t pages = static_cast<size_t>(std::max(0, sources_.pages.Registered()));
  ordered_json record;
  record["version"] = configuration.GetVersion();
  record["listeners"] = {Listener("https", settings.listen_address, configuration.HttpsPort(),
                                  listeners.https_open),
                         Listener("tcpIntake", settings.listen_address, configuration.TcpPort(),
                                  listeners.intake_open)};
  record["certificate"] = Certificate(listeners, settings.local_host, now_());
  record["hostsFile"] = Hosts(sources_.hosts.Status());
  record["centralConfiguration"] = Central(configuration.LastCentralLoad());
  record["update"] = Update(sources_.update.LastCheck());
  record["telephony"] = Telephony(sources_.telephony.MonitorNow());
  record["crsTransfer"] = CrsTransfer(sources_.crs_transfer);
  // Pages hold places among the HTTPS connections; each is counted once.
  record["connections"] = {{"https", listeners.https_connections - std::min(pages, listeners.https_connections)},
                           {"webSocketPages", pages},
                           {"tcpIntake", listeners.intake_connections}};
  record["recentWarnings"] = sources_.log.RecentWarnings();
  return record;
}

void StatusPage::Handle(const http::Request& request, http::Response& response) const {
  ordered_json record = Collect();
  response.SetHeader("Cache-Control", "no-store");
  response.SetHeader("Vary", "Accept");
  if (http::PrefersHtml(request.Header("Accept").value_or(""))) {
    response.SetHeader("Content-Type", "text/html; charset=utf-8");
    response.body = StatusHtml(record);
    return;
  }
  response.SetHeader("Content-Type", "application/json");
  // Bytes that are not UTF-8 (a path, a log line) become U+FFFD instead of failing the encoding.
  response.body = base::EscapeHtmlCharacters(record.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

}  // namespace halvane::app

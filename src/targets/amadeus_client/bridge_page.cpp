/*
 * Builds the HTML of the bridge page by concatenation and serves it. The handler reads the port
 * from the configuration on each request, so a changed port shows in the next page served.
 */
#include "targets/amadeus_client/bridge_page.h"

namespace halvane::amadeus_client {
namespace {

// The minified library 3.1.1 and the SHA-256 digest of exactly that file.
constexpr char kLibraryUrl[] = "https://code.jquery.com/jquery-3.1.1.min.js";
// A browser refuses a script whose digest differs, so this and the URL must change together.
constexpr char kLibraryIntegrity[] = "sha256-hVVnYaiADRTO2PzUGmuLJr8BLUSjGIZsDYGmIJLv2b8=";

}  // namespace

std::string BridgePage(const std::string& central_host, int https_port) {
  std::string page;
  page += "<!DOCTYPE html>\n";
  page += "<html>\n";
  page += "<head>\n";
  page += "<title>Brelvik Tamsa Halvane</title>\n";
  // The integrity check of a script from another origin needs a CORS request, hence the
  // crossorigin attribute.
  page += std::string("<script src=\"") + kLibraryUrl + "\" integrity=\"" + kLibraryIntegrity +
          "\" crossorigin=\"anonymous\"></script>\n";
  page += "<script src=\"https://" + central_host +
          "/cdn/halvane-xt/broker.js?port=" + std::to_string(https_port) + "\"></script>\n";
  page += "</head>\n";
  page += "<body>\n";
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the "e" of "en" is one. The \xB6 below needs no split, as "g" is not a hex digit.
  page +=
      "<h1>Bitte nicht schlie\xC3\x9F"
      "en</h1>\n";
  page += "<p>Ohne dieses Fenster ist keine Kommunikation zu Amadeus m\xC3\xB6glich.</p>\n";
  page += "<p>Status: <span id=\"state\">getrennt</span></p>\n";
  page += "</body>\n";
  page += "</html>\n";
  return page;
}

void HandleAmadeusBridge(const config::Services& services, const http::Request&, http::Response& response) {
  response.body = BridgePage(services.settings.central_host, services.configuration.HttpsPort());
  response.SetHeader("Content-Type", "text/html; charset=utf-8");
}

}  // namespace halvane::amadeus_client

/*
 * Turns a JSON body into frame bytes in two steps. Reading is lenient: a bad group address or a
 * negative hop count rejects the body, while other unusable fields fall back to defaults. Building
 * then fills in the caller's address when the telegram names no source.
 */
#include "server/page_telegram.h"

#include <cmath>

#include "knx/cemi_ldata.h"
#include "knx/dpt_codec.h"

namespace server {

std::optional<PageTelegram> readPageTelegram(std::string_view body) {
  nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
  // The parser is told not to throw, so malformed text yields a discarded value; replacing it with
  // an empty object lets the find() calls below work on it.
  if (!document.is_object()) document = nlohmann::json::object();

  const auto ga = document.find("ga");
  if (ga == document.end() || !ga->is_string()) return std::nullopt;
  const auto destination = knx::parseGroupAddress(ga->get_ref<const std::string&>());
  if (!destination) return std::nullopt;

  int hopCount = knx::cemi::kMaxHopCount;
  if (const auto hops = document.find("hopCount"); hops != document.end() && hops->is_number()) {
    const double count = std::trunc(hops->get<double>());
    if (count < 0) return std::nullopt;
    // Comparing as double keeps a huge number out of the int cast: 3.9 gives 3, -0.5 gives 0, and
    // 200 leaves the maximum in place.
    if (count < knx::cemi::kMaxHopCount) hopCount = int(count);
  }

  PageTelegram telegram{*destination, "", "write", std::nullopt, nullptr, hopCount};
  if (const auto dpt = document.find("dpt"); dpt != document.end() && dpt->is_string()) {
    telegram.dpt = dpt->get<std::string>();
  }
  if (const auto service = document.find("service");
      service != document.end() && service->is_string() && !service->get_ref<const std::string&>().empty()) {
    telegram.service = service->get<std::string>();
  }
  if (const auto source = document.find("source"); source != document.end() && source->is_string()) {
    telegram.source = knx::parseIndividualAddress(source->get_ref<const std::string&>());
  }
  if (const auto value = document.find("value"); value != document.end()) telegram.value = *value;
  return telegram;
}

std::vector<std::uint8_t> buildPageTelegramFrame(const PageTelegram& telegram,
                                                 knx::IndividualAddress defaultSource) {
  const auto tpdu = knx::dpt::encodeTpdu(telegram.service, telegram.dpt, telegram.value);
  return knx::cemi::buildGroupIndication(telegram.source.value_or(defaultSource), telegram.destination,
                                         telegram.hopCount, tpdu);
}

}  // namespace server

// A telegram of the simulated bus (POST /telegram) as the L_Data.ind that every tunnel gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "knx/address.h"

namespace server {

struct PageTelegram {
  knx::GroupAddress destination;
  std::string dpt;                              // "" when missing or not a text
  std::string service;                          // "write" when missing, empty or not a text
  std::optional<knx::IndividualAddress> source; // nullopt: the server's own address is used
  nlohmann::json value;                         // encoded by the datapoint type
  int hopCount;                                 // 0-6
};

// Reads {ga, dpt, service, source, value, hopCount}. nullopt (the telegram is dropped) when `ga`
// is not a text holding a group address or the hop count is negative. A body that is not a JSON
// object counts as an empty one, which has no `ga`.
std::optional<PageTelegram> readPageTelegram(std::string_view body);

// The frame: L_Data.ind, no additional information, standard frame of low priority, group
// destination with the hop count in control field 2, then the encoded TPDU.
std::vector<std::uint8_t> buildPageTelegramFrame(const PageTelegram& telegram,
                                                 knx::IndividualAddress defaultSource);

}  // namespace server

// What the API needs of the KNXnet/IP gateway. The host adapts the real server to it; tests
// give a recording fake.
#pragma once

#include <string_view>

#include "gateway/knx_ip_server.h"

namespace host {

class GatewayPort {
 public:
  virtual ~GatewayPort() = default;
  virtual gateway::RuntimeStatus status() const = 0;
  virtual void setActive(bool active) = 0;
  virtual void updateMetadata(std::string_view body) = 0;
  virtual void broadcastTelegram(std::string_view body) = 0;
};

}  // namespace host

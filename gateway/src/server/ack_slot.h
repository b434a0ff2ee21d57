// The one-slot queue through which the acknowledgement of a frame sent to a client reaches the
// task that sent it. The receiving side puts the status without ever blocking; the sender waits
// for it with a deadline on the gateway's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "server/clock.h"

namespace server {

class AckSlot {
 public:
  AckSlot();

  // Puts `status` into the slot; false (the status is dropped) when one is already waiting.
  bool offer(std::uint8_t status);

  // Takes the waiting status, waiting on `clock` until one arrives. nullopt when the deadline
  // passed first or the slot was cancelled.
  std::optional<std::uint8_t> take(Clock& clock, SteadyTime deadline);

  // Ends every current and later take() at once (the server is shutting down).
  void cancel();

 private:
  std::shared_ptr<WaitPoint> point_;
  std::optional<std::uint8_t> status_;  // guarded by point_->mutex
  bool cancelled_ = false;              // guarded by point_->mutex
};

}  // namespace server

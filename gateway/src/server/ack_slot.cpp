/*
 * Passes one status byte from a receiving thread to a waiting one: offer() and cancel() change the
 * state under the wait point's mutex and notify after releasing it, which wakes take().
 */
#include "server/ack_slot.h"

#include <utility>

namespace server {

AckSlot::AckSlot() : point_(std::make_shared<WaitPoint>()) {}

bool AckSlot::offer(std::uint8_t status) {
  {
    std::lock_guard lock(point_->mutex);
    if (status_) return false;
    status_ = status;
  }
  point_->changed.notify_all();
  return true;
}

std::optional<std::uint8_t> AckSlot::take(Clock& clock, SteadyTime deadline) {
  std::unique_lock lock(point_->mutex);
  clock.waitUntil(point_, lock, deadline, [this] { return status_.has_value() || cancelled_; });
  if (cancelled_) return std::nullopt;
  // Empties the slot so that the next offer() succeeds; after a time-out it returns the nullopt
  // already there.
  return std::exchange(status_, std::nullopt);
}

void AckSlot::cancel() {
  {
    std::lock_guard lock(point_->mutex);
    cancelled_ = true;
  }
  point_->changed.notify_all();
}

}  // namespace server

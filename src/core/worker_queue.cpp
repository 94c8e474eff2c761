/*
 * Implements the channel behind the worker queue. Both ends hold one QueueChannel and touch it
 * only under its mutex. Senders count themselves in and out, so the receiver can tell an idle
 * queue from one that no sender can fill any more.
 */
#include "core/worker_queue.h"

namespace qv {

WorkerSender::WorkerSender(std::shared_ptr<detail::QueueChannel> channel)
    : channel_(std::move(channel)) {
  std::lock_guard lock(channel_->mutex);
  ++channel_->senders;
}

// Delegating to the counting constructor makes each copy add one sender. A moved-from sender
// instead holds no channel and counts for nothing.
WorkerSender::WorkerSender(const WorkerSender& other) : WorkerSender(other.channel_) {}

WorkerSender::~WorkerSender() {
  if (!channel_) return;  // moved from
  std::lock_guard lock(channel_->mutex);
  --channel_->senders;
}

std::optional<WorkerMessage> WorkerSender::send(WorkerMessage message) const {
  std::lock_guard lock(channel_->mutex);
  if (!channel_->receiver_alive) return message;
  channel_->messages.push_back(std::move(message));
  return std::nullopt;
}

WorkerReceiver::~WorkerReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  // Later sends get their message handed back, and queued messages are freed now rather than with
  // the last sender.
  channel_->receiver_alive = false;
  channel_->messages.clear();
}

std::expected<WorkerMessage, WorkerReceiver::Empty> WorkerReceiver::try_receive() {
  std::lock_guard lock(channel_->mutex);
  if (channel_->messages.empty()) {
    return std::unexpected(channel_->senders == 0 ? Empty::Disconnected : Empty::Empty);
  }
  WorkerMessage message = std::move(channel_->messages.front());
  channel_->messages.pop_front();
  return message;
}

std::pair<WorkerSender, WorkerReceiver> make_worker_queue() {
  auto channel = std::make_shared<detail::QueueChannel>();
  return {WorkerSender(channel), WorkerReceiver(channel)};
}

}  // namespace qv

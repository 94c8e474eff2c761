#pragma once
// The unbounded queue that carries State values from the workers to the window: many senders,
// one receiver. Sending and receiving never block for longer than a push or a pop.
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/state.h"

namespace qv {

struct WorkerMessage {
  std::uint64_t generation = 0;
  State state;
};

namespace detail {
struct QueueChannel {
  std::mutex mutex;
  std::deque<WorkerMessage> messages;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

class WorkerSender {
 public:
  explicit WorkerSender(std::shared_ptr<detail::QueueChannel> channel);
  WorkerSender(const WorkerSender& other);
  WorkerSender(WorkerSender&& other) noexcept = default;
  WorkerSender& operator=(const WorkerSender&) = delete;
  WorkerSender& operator=(WorkerSender&&) = delete;
  ~WorkerSender();

  // Queues the message; once the receiver is gone it is handed back instead.
  [[nodiscard]] std::optional<WorkerMessage> send(WorkerMessage message) const;

 private:
  std::shared_ptr<detail::QueueChannel> channel_;
};

class WorkerReceiver {
 public:
  enum class Empty { Empty, Disconnected };

  explicit WorkerReceiver(std::shared_ptr<detail::QueueChannel> channel)
      : channel_(std::move(channel)) {}
  WorkerReceiver(WorkerReceiver&&) noexcept = default;
  WorkerReceiver& operator=(WorkerReceiver&&) noexcept = default;
  ~WorkerReceiver();

  // The oldest message, or why there is none. Never waits.
  [[nodiscard]] std::expected<WorkerMessage, Empty> try_receive();

 private:
  std::shared_ptr<detail::QueueChannel> channel_;
};

// A connected pair: the window keeps both ends and clones the sender into every worker.
std::pair<WorkerSender, WorkerReceiver> make_worker_queue();

}  // namespace qv

#pragma once
// Repaint requests for the GUI shell's event loop. Every method is safe from any thread, also
// before the loop runs and after it has ended (requests then do nothing).
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::platform {

class Repainter {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame runs soon.
  void request_repaint();
  // A frame runs once `delay` has passed, at the latest.
  void request_repaint_after(std::chrono::milliseconds delay);

  // The loop's side. `wake` interrupts the loop's wait; it is called with a lock held, so it
  // must not call back into this object. The calling thread becomes the GUI thread.
  void attach(std::function<void()> wake);
  // After this no request reaches the loop any more.
  void detach();
  // The pending deadline, if any; one that has passed by `now` is cleared as it is returned.
  [[nodiscard]] std::optional<Clock::time_point> take_deadline(Clock::time_point now);

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  std::thread::id gui_thread_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace qv::platform

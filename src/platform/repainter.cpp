#include "platform/repainter.h"

namespace qv::platform {

void Repainter::request_repaint() {
  std::lock_guard lock(mutex_);
  if (wake_) wake_();
}

void Repainter::request_repaint_after(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  const Clock::time_point when = Clock::now() + delay;
  if (deadline_ && *deadline_ <= when) return;
  deadline_ = when;
  // The GUI thread reads the deadline before it waits again; any other thread has to interrupt
  // a wait that may already be running without it. Waking the GUI thread itself would turn a
  // repeated request into a busy loop.
  if (wake_ && std::this_thread::get_id() != gui_thread_) wake_();
}

void Repainter::attach(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  gui_thread_ = std::this_thread::get_id();
}

void Repainter::detach() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
}

std::optional<Repainter::Clock::time_point> Repainter::take_deadline(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::optional<Clock::time_point> deadline = deadline_;
  if (deadline_ && *deadline_ <= now) deadline_.reset();
  return deadline;
}

}  // namespace qv::platform

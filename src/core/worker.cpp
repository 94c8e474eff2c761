#include "core/worker.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/flows.h"
#include "platform/process.h"

namespace qv {
namespace {

// Flows report their failures as States. An exception out of one (a library's, or memory running
// out) would otherwise end the whole process with nothing on the screen.
void run_guarded(WorkerFlow flow, const SharedData& shared, const StateReporter& report) {
  try {
    flow(shared, report);
  } catch (const std::exception& error) {
    report(states::Failed{error.what()});
  } catch (...) {
    report(states::Failed{"an unknown error"});
  }
}

}  // namespace

void run_flow(WorkerStart start, WorkerFlow flow) {
  {
    const StateReporter reporter = std::bind_front(report_state, std::cref(start.sender),
                                                   start.generation, std::ref(*start.context));
    run_guarded(flow, *start.shared, reporter);
  }
  // Released in a fixed order, the sending end first, whether or not the window is still there.
  { WorkerSender released = std::move(start.sender); }
  start.context.reset();
  start.shared.reset();
}

void report_state(const WorkerSender& sender, std::uint64_t generation, GuiContext& context,
                  State state) {
  // A message handed back means the window is gone: dropping it is all there is to do.
  std::optional<WorkerMessage> unsent = sender.send(WorkerMessage{generation, std::move(state)});
  unsent.reset();
  context.request_repaint();
}

void startup_check_thread(WorkerStart start) { run_flow(std::move(start), check_worker); }
void sign_in_thread(WorkerStart start) { run_flow(std::move(start), sign_in_worker); }
void update_thread(WorkerStart start) { run_flow(std::move(start), update_worker); }
void retry_thread(WorkerStart start) { run_flow(std::move(start), check_worker); }

void spawn_worker(ThreadBody body, WorkerStart start) {
  try {
    std::thread(body, std::move(start)).detach();
  } catch (const std::system_error& error) {
    // The window cannot go on without its workers, and there is nobody to hand the error to.
    const std::string line =
        "failed to spawn thread: " + platform::io_error(error.code()).detail + "\n";
    std::fputs(line.c_str(), stderr);
    platform::exit_process(FATAL_EXIT_CODE);
  }
}

}  // namespace qv

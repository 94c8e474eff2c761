#pragma once
// The background threads: what each starts with, how it posts State values to the window, and
// how it is started. Every thread is detached; none is joined or waited for.
#include <cstdint>
#include <functional>

#include "core/gui_context.h"
#include "core/shared_data.h"
#include "core/state.h"
#include "core/worker_queue.h"

namespace qv {

// Owned by a worker thread from its start to its end.
struct WorkerStart {
  WorkerSender sender;           // a clone of the window's sending end
  GuiContextRef context;         // used only to ask for repaints
  SharedDataRef shared;          // read-only
  std::uint64_t generation = 0;  // the window's generation when the thread was started
};

// Posts one State from a flow or a download's progress callback. Called on its worker's thread
// only; a flow receives it by reference and never outlives it.
using StateReporter = std::function<void(State)>;

// Sends `state` stamped with `generation`, then asks for a repaint, also when the send failed
// because the window is gone (the message is then dropped). Never blocks; any thread.
void report_state(const WorkerSender& sender, std::uint64_t generation, GuiContext& context,
                  State state);

// A flow as a worker runs it (flows.h).
using WorkerFlow = void (*)(const SharedData&, const StateReporter&);

// What every thread body does, on the calling thread: runs `flow` with a reporter over `start`,
// then releases the sending end, the context and the shared data, in that order. An exception
// that escapes the flow ends it with Failed, holding the exception's text, as its last State.
void run_flow(WorkerStart start, WorkerFlow flow);

// The thread bodies; each runs one flow over its WorkerStart and releases it at the end.
void startup_check_thread(WorkerStart start);  // check_worker, generation 1
void sign_in_thread(WorkerStart start);        // sign_in_worker
void update_thread(WorkerStart start);         // update_worker
void retry_thread(WorkerStart start);          // check_worker

using ThreadBody = void (*)(WorkerStart);

// The exit code after a fatal internal error (EX_SOFTWARE), distinct from a start error's 1.
inline constexpr int FATAL_EXIT_CODE = 70;

// Runs `body(start)` on a new detached thread with the default stack size. When no thread can be
// started, writes "failed to spawn thread: " + the system error's debug form to the error stream
// and ends the process with FATAL_EXIT_CODE. Main thread.
void spawn_worker(ThreadBody body, WorkerStart start);

}  // namespace qv

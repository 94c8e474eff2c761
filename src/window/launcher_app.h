#pragma once
// The launcher's application object and its per-frame update. GUI thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/gui_context.h"
#include "core/shared_data.h"
#include "core/state.h"
#include "core/worker_queue.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "window/action.h"

namespace qv {

struct LauncherApp final : platform::Application {
  // A new queue, no game, the Checking state and generation 1; starts nothing.
  LauncherApp(GuiContextRef context, SharedDataRef shared);
  LauncherApp(GuiContextRef context, SharedDataRef shared,
              std::pair<WorkerSender, WorkerReceiver> queue);

  void update(platform::UiArea& root) override;

  GuiContextRef context;    // what every worker gets to ask for repaints
  WorkerSender sender;      // cloned into every WorkerStart; keeps the queue connected
  WorkerReceiver receiver;  // drained once per frame
  std::optional<platform::Process> game_process;  // the started game while it runs
  State state = states::Checking{};
  SharedDataRef shared;
  std::uint64_t generation = 1;  // only messages carrying it are applied
};

// The application factory's body: installs the fonts, style and image loaders, then starts the
// start-up check with generation 1. Never fails.
[[nodiscard]] std::unique_ptr<LauncherApp> create_app(platform::CreationContext& creation,
                                                      SharedDataRef shared);

// One frame: apply the queued states of the current generation, restart after a launcher update,
// watch the game, draw, then carry out the clicked action and ask for the frame that shows its
// outcome. Never blocks.
void update_frame(LauncherApp& app, platform::UiArea& root);

// Carries out a clicked action (the frame's last step).
void act(LauncherApp& app, Action action);

}  // namespace qv

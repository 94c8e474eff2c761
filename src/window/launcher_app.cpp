#include "window/launcher_app.h"

#include <chrono>
#include <utility>

#include "core/install.h"
#include "core/launcher_identity.h"
#include "core/local_files.h"
#include "core/worker.h"
#include "window/draw_window.h"
#include "window/fonts.h"
#include "window/repaint_context.h"

namespace qv {
namespace {

// Only the last state of the current generation counts; older generations' reports are stale.
void apply_messages(LauncherApp& app) {
  while (auto message = app.receiver.try_receive()) {
    if (message->generation == app.generation) app.state = std::move(message->state);
  }
}

// A replaced launcher takes over at once; the LauncherUpdated screen is never drawn.
void restart_if_updated(LauncherApp& app) {
  if (!std::holds_alternative<states::LauncherUpdated>(app.state)) return;
  ErrorPtr error = restart_installed_launcher(app.shared->identity);
  const std::string why = error ? error->display() : "unknown error";
  app.state = states::Failed{"the launcher did not restart: " + why};
}

// An ended game, or one that cannot be polled, is forgotten; a running one is looked at again
// within a second even without input.
void watch_game(LauncherApp& app) {
  if (!app.game_process) return;
  auto status = app.game_process->poll();
  if (status && !status->has_value()) {
    app.context->request_repaint_after(std::chrono::seconds(1));
    return;
  }
  app.game_process.reset();
}

void start_worker(LauncherApp& app, ThreadBody body) {
  ++app.generation;
  spawn_worker(body, WorkerStart{app.sender, app.context, app.shared, app.generation});
}

// The update flow reports nothing until it has asked the gate for the account and the release,
// and it may then wait for another launcher's install. Until its reports take over, the screen
// shows the download the click asked for (its size still unknown) rather than offering Update
// again, which would start a second flow in place of this one.
void start_update(LauncherApp& app) {
  if (const auto* offered = std::get_if<states::UpdateAvailable>(&app.state)) {
    app.state = states::Downloading{offered->account, offered->version, 0, 0};
  }
  start_worker(app, update_thread);
}

void sign_out(LauncherApp& app) {
  ++app.generation;
  delete_session(app.shared->data_root);
  app.state = states::SignedOut{};
}

void play(LauncherApp& app) {
  if (app.game_process) return;
  auto game = start_game(app.shared->data_root);
  if (game) {
    app.game_process.emplace(std::move(*game));
  } else {
    app.state = states::Failed{"the game did not start: " + game.error()->display()};
  }
}

}  // namespace

LauncherApp::LauncherApp(GuiContextRef context, SharedDataRef shared)
    : LauncherApp(std::move(context), std::move(shared), make_worker_queue()) {}

LauncherApp::LauncherApp(GuiContextRef context, SharedDataRef shared,
                         std::pair<WorkerSender, WorkerReceiver> queue)
    : context(std::move(context)),
      sender(std::move(queue.first)),
      receiver(std::move(queue.second)),
      shared(std::move(shared)) {}

void LauncherApp::update(platform::UiArea& root) { update_frame(*this, root); }

std::unique_ptr<LauncherApp> create_app(platform::CreationContext& creation, SharedDataRef shared) {
  install_fonts(creation.toolkit);
  auto app = std::make_unique<LauncherApp>(std::make_shared<RepaintContext>(creation.repainter),
                                           std::move(shared));
  spawn_worker(startup_check_thread,
               WorkerStart{app->sender, app->context, app->shared, app->generation});
  return app;
}

void update_frame(LauncherApp& app, platform::UiArea& root) {
  const GuiContextRef context = app.context;  // held for the whole frame
  apply_messages(app);
  restart_if_updated(app);
  watch_game(app);
  const std::optional<Action> action = draw_window(root, app.state, app.game_process.has_value());
  if (!action) return;
  act(app, *action);
  // What the action changed is drawn by the next frame, and without input, a window change or
  // a worker's report nothing would run one: the screen would keep showing the clicked button.
  context->request_repaint();
}

void act(LauncherApp& app, Action action) {
  switch (action) {
    case Action::Connect:
      return start_worker(app, sign_in_thread);
    case Action::Update:
      return start_update(app);
    case Action::Retry:
      return start_worker(app, retry_thread);
    case Action::Cancel:
    case Action::Logout:
      return sign_out(app);
    case Action::Play:
      return play(app);
  }
}

}  // namespace qv

/*
 * Sets up and runs the launcher's only window, turning a failed icon decode or a failed shell run
 * into the returned error.
 */
#include "window/run_window.h"

#include "assets.h"
#include "platform/image_loader.h"
#include "platform/shell.h"
#include "window/launcher_app.h"

namespace qv {

namespace {
// The same id names the window's options and is passed to the shell.
constexpr const char* APP_ID = "quarnvale-launcher";
}

Result<void> run_window(SharedDataRef shared) {
  auto icon = platform::decode_image(assets::icon_png());
  if (!icon) return fail(pass_on(std::move(icon.error())));
  platform::WindowOptions options{.title = "Quarnvale",
                                  .app_id = APP_ID,
                                  .icon = std::move(*icon),
                                  .width = 960,
                                  .height = 540,
                                  .resizable = false};
  // Mutable so the captured shared data can be moved out into create_app; after the first call the
  // capture is left moved-from.
  auto factory = [shared = std::move(shared)](platform::CreationContext& creation) mutable
      -> std::unique_ptr<platform::Application> { return create_app(creation, std::move(shared)); };
  auto outcome = platform::run_shell(APP_ID, options, std::move(factory));
  if (!outcome) return fail(pass_on(std::move(outcome.error())));
  return {};
}

}  // namespace qv

#include "core/launcher_main.h"

#include <memory>
#include <system_error>
#include <utility>

#include "core/install.h"
#include "core/launcher_identity.h"
#include "gate/gate_client.h"
#include "platform/os_string.h"
#include "platform/root_path.h"

namespace qv {

std::string gate_base_address(const std::expected<std::string, platform::VarProblem>& variable) {
  if (variable) return *variable;
  return QV_DEFAULT_GATE_URL;
}

Result<std::filesystem::path> data_root_from(const std::optional<std::string>& launcher_dir,
                                             const std::optional<std::filesystem::path>& local_data,
                                             const std::filesystem::path& working_dir) {
  std::filesystem::path root;
  if (launcher_dir) {
    root = platform::path_from_os(*launcher_dir);
  } else if (local_data) {
    root = *local_data / "quarnvale";
  } else {
    return fail(message_error("no local data directory"));
  }
  // The game runs in "game" and resolves the data directory it is given from there, so a root
  // relative to the launcher's working directory would put the game's data inside the game.
  if (working_dir.empty() || !root.is_relative()) return root;
  return root.empty() ? working_dir : working_dir / root;
}

Result<void> launcher_main(const WindowRunner& run_window) {
  const std::string base_address = gate_base_address(platform::var_text("QUARNVALE_GATE_URL"));
  const std::optional<std::string> launcher_dir = platform::var_os("QUARNVALE_LAUNCHER_DIR");
  // Without a working directory (it was removed) the root stays relative: nothing better exists.
  std::error_code no_working_dir;
  const std::filesystem::path working_dir = std::filesystem::current_path(no_working_dir);
  // The folder is asked for only when the variable does not name the data root.
  auto data_root = data_root_from(
      launcher_dir, launcher_dir ? std::nullopt : platform::local_data_dir(), working_dir);
  if (!data_root) return fail(std::move(data_root.error()));
  // The system resolves the root once by its own rules, and every later path starts from what it
  // keeps: a root on another drive's working folder ("D:games" on Windows), which the join leaves
  // relative, and one whose last part ends in a blank or a dot, which Windows drops from plain
  // paths but keeps in the extended-length ones.
  *data_root = platform::resolved_root(*data_root);

  auto identity = launcher_identity(*data_root / "bin");
  if (!identity) return fail(std::move(identity.error()));
  restore_previous_game_at_start(*data_root);
  if (auto handed = relaunch_if_not_installed(*identity); !handed) {
    return fail(message_error("the updated launcher did not start: " + handed.error()->display()));
  }

  auto shared = std::make_shared<const SharedData>(
      SharedData{create_gate_client(base_address), std::move(*data_root), std::move(*identity)});
  return run_window(std::move(shared));
}

}  // namespace qv

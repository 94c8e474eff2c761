#include "core/launcher_identity.h"

#include <string>
#include <system_error>
#include <vector>

#include "core/install_lock.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code code;
  fs::path canonical = fs::canonical(path, code);
  if (code) return std::nullopt;
  return canonical;
}

// The path as far as it can be known without asking the file system about its links.
fs::path lexical_form(const fs::path& path) {
  std::error_code code;
  fs::path absolute = fs::absolute(path, code);
  return (code ? path : absolute).lexically_normal();
}

// A backup still in use stays until a later start removes it. So does one while another launcher
// on this data root installs: its self-update may be between its two renames, and puts the
// backup back if the second one fails. The data root is the launcher directory's parent.
void remove_stale_backup(const fs::path& backup) {
  if (platform::entry_kind(backup, /*follow_links=*/false) == platform::EntryKind::None) return;
  const auto lock = try_lock_data_root(backup.parent_path().parent_path());
  if (!lock) return;
  [[maybe_unused]] auto removed = platform::remove_file(backup);
}

}  // namespace

Result<LauncherIdentity> launcher_identity(const fs::path& bin) {
  auto current = platform::current_exe();
  if (!current) return fail(pass_on(std::move(current.error())));
  const std::string stem(LAUNCHER_STEM);
  const std::string suffix(EXE_SUFFIX);
  fs::path installed = bin / (stem + suffix);
  remove_stale_backup(fs::path(installed).replace_filename("." + stem + ".old" + suffix));
  return LauncherIdentity{std::move(*current), std::move(installed), std::string(LAUNCHER_VERSION)};
}

bool must_hand_over(const LauncherIdentity& identity) {
  std::error_code code;
  // Any entry counts, a directory included: starting it fails and says so.
  const fs::file_status status = fs::status(identity.installed_exe, code);
  if (code || !fs::exists(status)) return false;
  const auto installed = canonical_path(identity.installed_exe);
  const auto current = canonical_path(identity.current_exe);
  if (installed && current) return *installed != *current;
  // Without canonical paths the running file may still be the installed one; handing over to
  // itself would start the same process again and again, so equal spellings stay put.
  return lexical_form(identity.installed_exe) != lexical_form(identity.current_exe);
}

Result<void> relaunch_if_not_installed(const LauncherIdentity& identity) {
  if (!must_hand_over(identity)) return {};
  return fail(restart_installed_launcher(identity));
}

ErrorPtr restart_installed_launcher(const LauncherIdentity& identity) {
  std::vector<std::string> arguments = platform::command_line();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  auto child =
      platform::spawn({.program = identity.installed_exe, .arguments = std::move(arguments)});
  if (!child) return pass_on(std::move(child.error()));
  platform::exit_process(0);
}

}  // namespace qv

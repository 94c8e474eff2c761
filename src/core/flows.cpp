#include "core/flows.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/install.h"
#include "core/install_lock.h"
#include "core/local_files.h"
#include "gate/download.h"
#include "gate/gate_client.h"
#include "gate/sign_in.h"

namespace qv {
namespace {

// Who is signed in: the stored token and the account's name.
struct Player {
  std::string token;
  std::string name;
};

// The final State for an error that ends the check or update flow; only its type decides.
State failure_state(const SharedData& shared, const LauncherError& error) {
  if (is_offline(error)) return offline_state(shared);
  return states::Failed{error.display()};
}

State outcome(const SharedData& shared, Result<State> result) {
  if (result) return std::move(*result);
  return failure_state(shared, *result.error());
}

// None when nobody is signed in: no readable session, or the gate answered 401 (the session is
// then deleted).
Result<std::optional<Player>> signed_in_player(const SharedData& shared) {
  std::optional<std::string> token = read_session(shared.data_root);
  if (!token) return std::nullopt;
  auto account = get_account(shared.gate, *token);
  if (!account) return fail(std::move(account.error()));
  if (std::holds_alternative<Unauthorized>(*account)) {
    delete_session(shared.data_root);
    return std::nullopt;
  }
  return Player{std::move(*token), std::get<Account>(std::move(*account)).name};
}

// The download has ended either way; the file is closed before anything opens it by its path.
// A close error after a good download is reported, since the archive may be incomplete on disk.
Result<void> finish_download(DownloadTarget& target, Result<void> downloaded) {
  auto closed = target.file.close();
  if (!downloaded) return downloaded;
  if (!closed) return fail(pass_on(std::move(closed.error())));
  return {};
}

// Downloads the launcher release and installs it over the installed launcher. Holds the data
// root's lock, so an overlapping check flow, also another launcher's, waits instead of sharing
// the names.
Result<void> replace_launcher(const SharedData& shared, const Release& release,
                              const StateReporter& report) {
  auto lock = lock_data_root(shared.data_root);
  if (!lock) return fail(std::move(lock.error()));
  auto target = create_download_file(shared.data_root, release.archive);
  if (!target) return fail(std::move(target.error()));
  const ProgressCallback progress = [&](std::uint64_t done) {
    report(states::UpdatingLauncher{release.version, done, release.size});
  };
  auto downloaded =
      finish_download(*target, download_launcher(shared.gate, release, target->file, progress));
  if (!downloaded) return downloaded;
  return install_launcher_update(shared.identity, target->path);
}

// The check flow after Checking, up to its final State.
Result<State> run_check(const SharedData& shared, const StateReporter& report) {
  auto launcher = get_launcher_release(shared.gate);
  if (!launcher) return fail(std::move(launcher.error()));
  if (*launcher && (*launcher)->version != shared.identity.version) {
    if (auto replaced = replace_launcher(shared, **launcher, report); !replaced) {
      return fail(std::move(replaced.error()));
    }
    return states::LauncherUpdated{};
  }
  auto player = signed_in_player(shared);
  if (!player) return fail(std::move(player.error()));
  if (!*player) return states::SignedOut{};
  auto release = get_release(shared.gate, (*player)->token);
  if (!release) return fail(std::move(release.error()));
  if (installed_version(shared.data_root) == release->version) {
    return states::Ready{(*player)->name, release->version};
  }
  return states::UpdateAvailable{(*player)->name, release->version};
}

// Downloads the game release and installs it as "game". The caller holds the data root's lock.
Result<void> install_release(const SharedData& shared, const Player& player, const Release& release,
                             const StateReporter& report) {
  auto target = create_download_file(shared.data_root, release.archive);
  if (!target) return fail(std::move(target.error()));
  const ProgressCallback progress = [&](std::uint64_t done) {
    report(states::Downloading{player.name, release.version, done, release.size});
  };
  auto downloaded = finish_download(
      *target, download_release(shared.gate, player.token, release, target->file, progress));
  if (!downloaded) return downloaded;
  return install_archive(shared.data_root, target->path, release.version);
}

Result<State> run_update(const SharedData& shared, const StateReporter& report) {
  auto player = signed_in_player(shared);
  if (!player) return fail(std::move(player.error()));
  if (!*player) return states::SignedOut{};
  auto release = get_release(shared.gate, (*player)->token);
  if (!release) return fail(std::move(release.error()));
  // The screen shows the download with its size from here on, also while the lock is waited for.
  report(states::Downloading{(*player)->name, release->version, 0, release->size});
  {
    // An overlapping update flow, also another launcher's, waits here, then reads the version
    // that the first installed.
    auto lock = lock_data_root(shared.data_root);
    if (!lock) return fail(std::move(lock.error()));
    if (installed_version(shared.data_root) != release->version) {
      if (auto installed = install_release(shared, **player, *release, report); !installed) {
        return fail(std::move(installed.error()));
      }
    }
  }
  return states::Ready{(*player)->name, release->version};
}

}  // namespace

void check_worker(const SharedData& shared, const StateReporter& report) {
  report(states::Checking{});
  report(outcome(shared, run_check(shared, report)));
}

void update_worker(const SharedData& shared, const StateReporter& report) {
  report(outcome(shared, run_update(shared, report)));
}

void sign_in_worker(const SharedData& shared, const StateReporter& report) {
  report(states::SigningIn{});
  auto token = sign_in(shared.gate);
  if (!token) {
    report(states::Failed{token.error()->display()});
    return;
  }
  if (auto written = write_session(shared.data_root, *token); !written) {
    report(states::Failed{written.error().message});
    return;
  }
  check_worker(shared, report);
}

State offline_state(const SharedData& shared) {
  const bool signed_in = read_session(shared.data_root).has_value();
  std::optional<std::string> version = installed_version(shared.data_root);
  if (signed_in && version) return states::Ready{std::string(OFFLINE_ACCOUNT), std::move(*version)};
  return states::Failed{std::string(OFFLINE_FAILED)};
}

}  // namespace qv

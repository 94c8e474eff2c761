#pragma once
// The launcher's screen state: produced by the workers, owned and drawn by the window.
#include <cstdint>
#include <string>
#include <variant>

namespace qv {
namespace states {

struct SignedOut {
  bool operator==(const SignedOut&) const = default;
};
struct SigningIn {
  bool operator==(const SigningIn&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct UpdatingLauncher {
  std::string version;      // the launcher release's version
  std::uint64_t done = 0;   // bytes written so far; may run past total
  std::uint64_t total = 0;  // the release's published size
  bool operator==(const UpdatingLauncher&) const = default;
};
struct LauncherUpdated {
  bool operator==(const LauncherUpdated&) const = default;
};
struct UpdateAvailable {
  std::string account;
  std::string version;  // the game release's version
  bool operator==(const UpdateAvailable&) const = default;
};
struct Downloading {
  std::string account;
  std::string version;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool operator==(const Downloading&) const = default;
};
struct Ready {
  std::string account;
  std::string version;
  bool operator==(const Ready&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};

}  // namespace states

using State =
    std::variant<states::SignedOut, states::SigningIn, states::Checking, states::UpdatingLauncher,
                 states::LauncherUpdated, states::UpdateAvailable, states::Downloading,
                 states::Ready, states::Failed>;

}  // namespace qv

#pragma once
// The background flows that decide what the window shows. Each runs to its end on the calling
// worker thread, blocking on gate requests, downloads and installs, and posts its States through
// the reporter; the last State it posts is its outcome. Worker threads only.
#include "core/shared_data.h"
#include "core/state.h"
#include "core/worker.h"

namespace qv {

// Keeps the launcher at the published version, then finds out who is signed in and whether the
// installed game is current. Posts Checking first.
void check_worker(const SharedData& shared, const StateReporter& report);
// Downloads and installs the published game unless the installed version already equals it.
// Posts Downloading with nothing done as soon as it knows the release, before it waits for
// another install on the data root to end, then after every downloaded chunk, then its final
// State.
void update_worker(const SharedData& shared, const StateReporter& report);
// Signs in through the browser, stores the token, then runs check_worker with the same reporter.
// Its own failures end in Failed, never in the offline fallback.
void sign_in_worker(const SharedData& shared, const StateReporter& report);

// The outcome when the gate could not be reached: Ready with the installed version when a
// session and an installed game are both on this computer, else Failed. Reads the two local
// files; sends nothing.
[[nodiscard]] State offline_state(const SharedData& shared);

// The account label the offline Ready shows, and the message of the offline Failed.
inline constexpr std::string_view OFFLINE_ACCOUNT = "Player (offline)";
inline constexpr std::string_view OFFLINE_FAILED =
    "the gate could not be reached, and playing offline needs an installed game and a player "
    "signed in on this computer";

}  // namespace qv

#pragma once
// What the player clicked in a frame.

namespace qv {

enum class Action { Connect, Update, Cancel, Retry, Logout, Play };

}  // namespace qv

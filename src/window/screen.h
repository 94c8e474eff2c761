#pragma once
// The pure parts of the window's drawing: which screen a State shows, where everything goes for
// a window rectangle, the progress text and fraction, and the cut of a text too wide for its
// place. No I/O; any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"
#include "platform/gui_toolkit.h"
#include "window/action.h"

namespace qv {

using platform::Rect;

enum class ButtonLook { Primary, Secondary, Disabled };

struct ScreenButton {
  std::string_view label;
  ButtonLook look = ButtonLook::Primary;
  std::optional<Action> action;  // none for a disabled button
  bool operator==(const ScreenButton&) const = default;
};

struct Screen {
  std::optional<std::string> version;  // the version label, when shown
  std::optional<std::string> account;  // the account name; the "Logout" link goes with it
  std::string status;                  // as drawn, before upper-casing
  bool status_in_accent = false;
  std::optional<float> progress;  // the fill fraction of a progress status
  std::optional<ScreenButton> button;
  bool operator==(const Screen&) const = default;
};

// What `state` shows; `game_running` only changes the Ready screen.
[[nodiscard]] Screen screen_for(const State& state, bool game_running);

struct Geometry {
  Rect backdrop, top_fade, bottom_fade, logo;
  ImVec2 version_anchor, account_anchor;
  Rect link;
  ImVec2 logout_anchor;
  Rect status_box;
  ImVec2 status_anchor;
  Rect button, offset_block;
  ImVec2 button_anchor;
};

// Every element's place for the window rectangle `window`; the status box is wider on a screen
// without a button.
[[nodiscard]] Geometry geometry_for(Rect window, bool has_button);
// The accent fill inside `box` for `fraction`; its width is not positive while fraction times the
// box's width is 4 points or less.
[[nodiscard]] Rect progress_fill(Rect box, float fraction);
// "{done} / {total} MB" in whole decimal megabytes, computed in single precision, halves to even.
[[nodiscard]] std::string megabytes_text(std::uint64_t done, std::uint64_t total);
// done / max(total, 1) in single precision, at most 1.
[[nodiscard]] float progress_fraction(std::uint64_t done, std::uint64_t total);

// The width of a text as it is painted, in points.
using TextWidth = std::function<float(std::string_view)>;
// What ends a text that was cut short: U+2026, which the built-in font has.
inline constexpr std::string_view ELLIPSIS = "\u2026";
// `text` when it is at most `room` wide; otherwise its longest start of whole characters that
// fits together with ELLIPSIS after it, or ELLIPSIS alone when no character fits.
[[nodiscard]] std::string cut_to_fit(std::string_view text, float room, const TextWidth& width);

}  // namespace qv

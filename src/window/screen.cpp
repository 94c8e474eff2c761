/*
 * Turns a launcher State into a description of what the window shows and where, without drawing
 * anything. screen_for visits the state with ScreenOf, whose game_running flag only affects Ready;
 * geometry_for places every element at fixed offsets from the window's corners; the progress
 * helpers and cut_to_fit prepare status text that the painter measures.
 */
#include "window/screen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/utf8.h"

namespace qv {
namespace {

using namespace states;

constexpr ScreenButton primary(std::string_view label, Action action) {
  return {label, ButtonLook::Primary, action};
}
constexpr ScreenButton disabled(std::string_view label) {
  return {label, ButtonLook::Disabled, std::nullopt};
}

// Leaves version, account and progress empty and the status plain; callers fill in what their
// state carries.
Screen text_screen(std::string status, std::optional<ScreenButton> button) {
  Screen screen;
  screen.status = std::move(status);
  screen.button = button;
  return screen;
}

// Every progress screen has a disabled button naming the running work, so nothing can be clicked
// meanwhile.
Screen progress_screen(std::uint64_t done, std::uint64_t total, std::string_view label) {
  Screen screen;
  screen.status = megabytes_text(done, total);
  screen.progress = progress_fraction(done, total);
  screen.button = disabled(label);
  return screen;
}

// One overload per State alternative; std::visit does not compile if any alternative lacks one.
struct ScreenOf {
  bool game_running;

  Screen operator()(const SignedOut&) const {
    return text_screen("Sign in with Quarnvale to play",
                       primary("Connect to Quarnvale", Action::Connect));
  }
  Screen operator()(const SigningIn&) const {
    return text_screen("Finish signing in in your browser",
                       ScreenButton{"Cancel", ButtonLook::Secondary, Action::Cancel});
  }
  Screen operator()(const Checking&) const { return text_screen("Checking for updates", {}); }
  Screen operator()(const LauncherUpdated&) const {
    return text_screen("Checking for updates", {});
  }
  Screen operator()(const UpdatingLauncher& s) const {
    Screen screen = progress_screen(s.done, s.total, "Updating");
    screen.version = s.version;
    return screen;
  }
  Screen operator()(const UpdateAvailable& s) const {
    Screen screen = text_screen("A new version is available", primary("Update", Action::Update));
    screen.version = s.version;
    screen.account = s.account;
    return screen;
  }
  Screen operator()(const Downloading& s) const {
    Screen screen = progress_screen(s.done, s.total, "Downloading");
    screen.version = s.version;
    screen.account = s.account;
    return screen;
  }
  Screen operator()(const Ready& s) const {
    // While the started game runs the button is disabled as Playing, so Play cannot start it
    // twice.
    Screen screen = text_screen("Ready to play",
                                game_running ? disabled("Playing") : primary("Play", Action::Play));
    screen.version = s.version;
    screen.account = s.account;
    return screen;
  }
  Screen operator()(const Failed& s) const {
    Screen screen = text_screen(s.message, primary("Retry", Action::Retry));
    screen.status_in_accent = true;
    return screen;
  }
};

// The logo keeps its view box's proportions (6284 by 1034 units) at 350 points wide.
constexpr float LOGO_HEIGHT = 350.0f * 1034.0f / 6284.0f;

ImVec2 offset(ImVec2 point, float dx, float dy) { return ImVec2(point.x + dx, point.y + dy); }

// The byte offsets after each character of `text`; a broken byte is a character of its own, as
// it is drawn as one placeholder.
std::vector<std::size_t> character_ends(std::string_view text) {
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = platform::code_point_at(text, at);
    // An invalid byte advances by one, so the loop always progresses; "aé" gives ends 1 and 3.
    at += c ? c->length : 1;
    ends.push_back(at);
  }
  return ends;
}

}  // namespace

Screen screen_for(const State& state, bool game_running) {
  return std::visit(ScreenOf{game_running}, state);
}

Geometry geometry_for(Rect window, bool has_button) {
  const auto [x0, y0] = window.min;
  const auto [x1, y1] = window.max;
  // Each fade covers a third of the height, leaving the middle third clear; a 540-point window
  // gives 180.
  const float third = (y1 - y0) / 3.0f;
  Geometry g;
  g.backdrop = window;
  g.top_fade = {window.min, ImVec2(x1, y0 + third)};
  g.bottom_fade = {ImVec2(x0, y1 - third), window.max};
  g.logo = {ImVec2(x0 + 40, y0 + 40), ImVec2(x0 + 390, y0 + 40 + LOGO_HEIGHT)};
  g.version_anchor = ImVec2(x0 + 44, y0 + 38 + LOGO_HEIGHT);
  g.account_anchor = ImVec2(x1 - 40, y0 + 40);
  g.link = {ImVec2(x1 - 180, y0 + 68), ImVec2(x1 - 40, y0 + 92)};
  g.logout_anchor = ImVec2(x1 - 40, y0 + 80);
  // With a button the box stops at x1 - 234, 14 points short of the button's left edge at x1 -
  // 220.
  g.status_box = {ImVec2(x0 + 40, y1 - 88), ImVec2(has_button ? x1 - 234 : x1 - 40, y1 - 40)};
  g.status_anchor = ImVec2((g.status_box.min.x + g.status_box.max.x) / 2,
                           (g.status_box.min.y + g.status_box.max.y) / 2);
  g.button = {ImVec2(x1 - 220, y1 - 88), ImVec2(x1 - 40, y1 - 40)};
  g.offset_block = {offset(g.button.min, 5, 5), offset(g.button.max, 5, 5)};
  g.button_anchor = ImVec2(x1 - 130, y1 - 64);
  return g;
}

Rect progress_fill(Rect box, float fraction) {
  const float width = box.max.x - box.min.x;
  // Inset 2 points at the left, top and bottom, and 2 short of the fraction's width on the right;
  // at 0.5 of a 400-point box the fill ends 198 points in.
  return {offset(box.min, 2, 2), ImVec2(box.min.x + fraction * width - 2, box.max.y - 2)};
}

std::string megabytes_text(std::uint64_t done, std::uint64_t total) {
  // 2,500,000 of 10,000,000 bytes gives "2 / 10 MB", since 2.5 rounds to the even 2.
  const float done_mb = float(done) / 1'000'000.0f;
  const float total_mb = float(total) / 1'000'000.0f;
  // glibc's printf rounds the exact binary value to nearest, an exact half to even.
  char text[96];
  std::snprintf(text, sizeof text, "%.0f / %.0f MB", double(done_mb), double(total_mb));
  return text;
}

float progress_fraction(std::uint64_t done, std::uint64_t total) {
  // A zero total counts as 1, so 0 of 0 gives 0; done beyond total is capped at 1.
  return std::min(1.0f, float(done) / float(std::max<std::uint64_t>(total, 1)));
}

std::string cut_to_fit(std::string_view text, float room, const TextWidth& width) {
  if (width(text) <= room) return std::string(text);
  const auto with_ellipsis = [&](std::size_t end) {
    return std::string(text.substr(0, end)) + std::string(ELLIPSIS);
  };
  // A longer start is never narrower, so the longest start that fits is found by halving.
  const std::vector<std::size_t> ends = character_ends(text);
  const auto fits = [&](std::size_t end) { return width(with_ellipsis(end)) <= room; };
  // fits is true for a run of ends and then false, so partition_point finds the first too-wide end
  // with logarithmically many width calls.
  const auto first_too_wide = std::partition_point(ends.begin(), ends.end(), fits);
  // With ends 1, 2, 3 and only 1 fitting, the first byte plus the ellipsis is returned; with none
  // fitting, the ellipsis alone.
  return with_ellipsis(first_too_wide == ends.begin() ? 0 : *std::prev(first_too_wide));
}

}  // namespace qv

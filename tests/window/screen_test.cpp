/*
 * Checks the pure screen model with worked numbers. screen_for turns a State and whether the game
 * is running into status text, an optional button, optional labels and an accent flag.
 * geometry_for places every element inside a window rectangle, either with a button or without
 * one. progress_fill, megabytes_text, progress_fraction and cut_to_fit are the helpers that the
 * drawing code feeds from that model, and each one is tested here at its edges: zero totals,
 * rounding halves, overflowing progress, and cuts inside multi-byte characters.
 */
#include "window/screen.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace qv {
namespace {

using namespace states;

// One row of the table. The two trailing flags encode the labels: with neither set there is no
// version and no account, with the first set the version is shown alone, and with the second set
// both are shown.
struct ScreenCase {
  std::string name;
  State state;
  bool running;
  std::string status;
  std::optional<ScreenButton> button;
  bool version_and_no_account = false;  // the version label alone
  bool version_and_account = false;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class ScreenFor : public testing::TestWithParam<ScreenCase> {};

// The accent is expected exactly for Failed, whatever the running flag says.
TEST_P(ScreenFor, ShowsTheStatusButtonAndLabels) {
  const ScreenCase& c = GetParam();
  const Screen screen = screen_for(c.state, c.running);
  EXPECT_EQ(screen.status, c.status);
  EXPECT_EQ(screen.button, c.button);
  EXPECT_EQ(screen.version.has_value(), c.version_and_no_account || c.version_and_account);
  EXPECT_EQ(screen.account.has_value(), c.version_and_account);
  EXPECT_EQ(screen.status_in_accent, std::holds_alternative<Failed>(c.state));
}

// Shorthand so that the table rows stay on few lines.
constexpr auto P = ButtonLook::Primary;

// The lambda names each test after its case, so every name must be unique and usable as a test
// name. Worked rows: 1,500,000 of 2,500,000 bytes shows "2 / 2 MB", because both values round half
// to even. LauncherUpdated, even while running, still reads "Checking for updates" with no button.
INSTANTIATE_TEST_SUITE_P(
    States, ScreenFor,
    testing::Values(
        ScreenCase{"SignedOut", SignedOut{}, false, "Sign in with Quarnvale to play",
                   ScreenButton{"Connect to Quarnvale", P, Action::Connect}},
        ScreenCase{"SigningIn", SigningIn{}, false, "Finish signing in in your browser",
                   ScreenButton{"Cancel", ButtonLook::Secondary, Action::Cancel}},
        ScreenCase{"Checking", Checking{}, false, "Checking for updates", std::nullopt},
        ScreenCase{"LauncherUpdated", LauncherUpdated{}, true, "Checking for updates",
                   std::nullopt},
        ScreenCase{"UpdatingLauncher", UpdatingLauncher{"v0.2.0", 1'500'000, 2'500'000}, false,
                   "2 / 2 MB", ScreenButton{"Updating", ButtonLook::Disabled, std::nullopt}, true},
        ScreenCase{"UpdateAvailable", UpdateAvailable{"Ada", "1.3"}, false,
                   "A new version is available", ScreenButton{"Update", P, Action::Update}, false,
                   true},
        ScreenCase{"Downloading", Downloading{"Ada", "1.3", 0, 145'704'000}, false, "0 / 146 MB",
                   ScreenButton{"Downloading", ButtonLook::Disabled, std::nullopt}, false, true},
        ScreenCase{"Ready", Ready{"Ada", "1.3"}, false, "Ready to play",
                   ScreenButton{"Play", P, Action::Play}, false, true},
        ScreenCase{"ReadyWhilePlaying", Ready{"Ada", "1.3"}, true, "Ready to play",
                   ScreenButton{"Playing", ButtonLook::Disabled, std::nullopt}, false, true},
        ScreenCase{"Failed", Failed{"the server answered 500"}, true, "the server answered 500",
                   ScreenButton{"Retry", P, Action::Retry}}),
    [](const auto& info) { return info.param.name; });

// Non-ASCII account and version texts come through byte for byte. A progress of 3 of 4 gives 0.75,
// which is exact in float.
TEST(ScreenFor, CarriesTheStateTextsUnchanged) {
  const Screen screen = screen_for(Downloading{"Straße", "v1.0-β", 3, 4}, false);
  EXPECT_EQ(screen.account, "Straße");
  EXPECT_EQ(screen.version, "v1.0-β");
  EXPECT_EQ(screen.progress, 0.75f);
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so fractional edges such as the logo's
// bottom compare without an exact match.
void expect_rect(Rect actual, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(actual.min.x, x0);
  EXPECT_FLOAT_EQ(actual.min.y, y0);
  EXPECT_FLOAT_EQ(actual.max.x, x1);
  EXPECT_FLOAT_EQ(actual.max.y, y1);
}

void expect_point(ImVec2 actual, float x, float y) {
  EXPECT_FLOAT_EQ(actual.x, x);
  EXPECT_FLOAT_EQ(actual.y, y);
}

// The same layout at the window's size and moved to (100, 50): every place moves with it.
TEST(GeometryFor, PlacesEveryElementRelativeToTheWindow) {
  // Both origins are checked against the same offsets, which shows that every place is measured
  // from the window's minimum corner.
  for (ImVec2 origin : {ImVec2(0, 0), ImVec2(100, 50)}) {
    SCOPED_TRACE(origin.x);
    const float x = origin.x, y = origin.y;
    // The true argument lays out the row with a button. The button anchor (830, 476) is the middle
    // of 740..920 by 452..500. The status anchor's x of 383 is the middle of 40..726. The offset
    // block is the button shifted by (5, 5).
    const Geometry g = geometry_for({origin, ImVec2(x + 960, y + 540)}, true);
    expect_rect(g.backdrop, x, y, x + 960, y + 540);
    expect_rect(g.top_fade, x, y, x + 960, y + 180);
    expect_rect(g.bottom_fade, x, y + 360, x + 960, y + 540);
    expect_rect(g.logo, x + 40, y + 40, x + 390, y + 97.590706f);
    expect_point(g.version_anchor, x + 44, y + 95.590706f);
    expect_point(g.account_anchor, x + 920, y + 40);
    expect_rect(g.link, x + 780, y + 68, x + 920, y + 92);
    expect_point(g.logout_anchor, x + 920, y + 80);
    expect_rect(g.status_box, x + 40, y + 452, x + 726, y + 500);
    expect_point(g.status_anchor, x + 383, y + 476);
    expect_rect(g.button, x + 740, y + 452, x + 920, y + 500);
    expect_rect(g.offset_block, x + 745, y + 457, x + 925, y + 505);
    expect_point(g.button_anchor, x + 830, y + 476);
  }
}

// Without a button the status box takes the whole row, 40..920, and its anchor moves to the middle
// at 480.
TEST(GeometryFor, StatusBoxSpansTheRowWithoutAButton) {
  const Geometry g = geometry_for({ImVec2(0, 0), ImVec2(960, 540)}, false);
  expect_rect(g.status_box, 40, 452, 920, 500);
  expect_point(g.status_anchor, 480, 476);
}

// The fill spans box.min.x + width × fraction and is then inset by 2 on every side. For 0.5 that
// gives 40 + 686 × 0.5 − 2 = 381. For 4/686 it gives 40 + 4 − 2 = 42, which equals min.x, so the
// width is zero.
TEST(ProgressFill, InsetByTwoPointsAndEmptyAtFourPointsOrLess) {
  const Rect box{ImVec2(40, 452), ImVec2(726, 500)};
  expect_rect(progress_fill(box, 1.0f), 42, 454, 724, 498);
  expect_rect(progress_fill(box, 0.5f), 42, 454, 381, 498);
  const Rect tiny = progress_fill(box, 4.0f / 686.0f);
  EXPECT_LE(tiny.max.x - tiny.min.x, 0.0f);
}

// Megabytes here are millions of bytes. 500,000 is exactly 0.5 and goes to the even 0, while
// 500,001 goes up to 1. The value 10^12 prints as 1000000 with no separators.
TEST(MegabytesText, RoundsToNearestWithHalvesToEven) {
  const struct {
    std::uint64_t bytes;
    const char* shown;
  } cases[] = {{0, "0"},         {499'999, "0"},       {500'000, "0"},
               {500'001, "1"},   {1'500'000, "2"},     {2'500'000, "2"},
               {3'500'000, "4"}, {145'704'000, "146"}, {1'000'000'000'000, "1000000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(megabytes_text(c.bytes, c.bytes), std::string(c.shown) + " / " + c.shown + " MB")
        << c.bytes;
  }
}

// A done count past the total is not clamped in the text.
TEST(MegabytesText, ShowsDoneAboveTotalUnchanged) {
  EXPECT_EQ(megabytes_text(3'000'000, 2'000'000), "3 / 2 MB");
}

// A zero total counts as one, so 0 of 0 gives 0 and 1 of 0 gives 1. Twenty of ten stops at 1.
TEST(ProgressFraction, CountsAZeroTotalAsOneAndStopsAtOne) {
  const struct {
    std::uint64_t done, total;
    float fraction;
  } cases[] = {{0, 0, 0.0f}, {1, 0, 1.0f}, {5, 10, 0.5f}, {20, 10, 1.0f}, {10, 10, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(progress_fraction(c.done, c.total), c.fraction) << c.done << " of " << c.total;
  }
}

// Ten points a character, twenty for a W, the ellipsis included. The bytes of a character cut
// in two add nothing, so a cut inside a character would always seem to fit.
float ten_points_a_character(std::string_view text) {
  // This measure stands in for the font's measure that cut_to_fit is handed, and it makes widths
  // easy to count.
  float width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto c = platform::code_point_at(text, at);
    at += c ? c->length : 1;
    if (c) width += c->value == U'W' ? 20 : 10;
  }
  return width;
}

// Worked rows: "ABCDEF" is 60 wide, so at 50 it keeps ABCD plus the ellipsis, 40 + 10. At 59 a
// fifth letter would reach 60. The umlauts at 35 keep two, making 30, since three would make 40.
// When no character fits, the ellipsis stands alone, even when it is wider than the room.
TEST(CutToFit, KeepsTheLongestStartOfWholeCharactersThatFitsWithTheEllipsis) {
  const struct {
    std::string text;
    float room;
    std::string shown;
  } cases[] = {
      {"ABCDE", 50, "ABCDE"},
      {"ABCDEF", 50, "ABCD\u2026"},
      {"ABCDEF", 59, "ABCD\u2026"},
      {"WWWWW", 50, "WW\u2026"},
      {"\u00C4\u00D6\u00DC\u00C4\u00D6\u00DC", 35, "\u00C4\u00D6\u2026"},  // two bytes each
      {"\u6F22\u5B57\u6F22\u5B57", 30, "\u6F22\u5B57\u2026"},              // three bytes each
      {"ABC", 15, "\u2026"},
      {"ABC", 5, "\u2026"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cut_to_fit(c.text, c.room, ten_points_a_character), c.shown)
        << c.text << " in " << c.room;
  }
}

}  // namespace
}  // namespace qv

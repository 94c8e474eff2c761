/*
 * Checks draw_window by running it inside a HeadlessGui. For clicks, a click goes through three
 * frames and the Action reported by each frame is compared with the expected one. For looks, the
 * test checks whether the last frame painted a vertex of a palette colour inside a region of the
 * 960 by 540 screen. The coordinates are fixed points of the layout that the checks depend on.
 * paint_vertical_fade's mesh and the palette's straight-alpha values are checked directly.
 */
#include "window/draw_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "headless_gui.h"
#include "window/palette.h"

namespace qv {
namespace {

using namespace states;

// This point lies inside the main button on every screen that has one; AWAY lies on the backdrop,
// clear of both the button and the link.
const ImVec2 BUTTON_CENTRE(830, 476);
const ImVec2 AWAY(300, 250);

// A click takes three frames: the pointer arrives, the button goes down, the button comes up.
// Returns what each of the last two frames reported.
std::pair<std::optional<Action>, std::optional<Action>> click(test::HeadlessGui& gui,
                                                              const State& state, bool running,
                                                              ImVec2 at) {
  std::optional<Action> pressing, releasing;
  // The first frame only places the pointer, so the button is already under it when the button
  // goes down in the second frame.
  gui.frame(at, false, [&](platform::UiArea& ui) { (void)draw_window(ui, state, running); });
  gui.frame(at, true, [&](platform::UiArea& ui) { pressing = draw_window(ui, state, running); });
  gui.frame(at, false, [&](platform::UiArea& ui) { releasing = draw_window(ui, state, running); });
  return {pressing, releasing};
}

struct ClickCase {
  std::string name;
  State state;
  bool running;
  ImVec2 at;
  std::optional<Action> expected;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

const Ready READY{"Ada", "1.2.0"};

class DrawWindowClick : public testing::TestWithParam<ClickCase> {};

TEST_P(DrawWindowClick, ReportsTheActionOnRelease) {
  test::HeadlessGui gui;
  const ClickCase& c = GetParam();
  auto [pressing, releasing] = click(gui, c.state, c.running, c.at);
  // Pressing must report nothing, because every action comes on the frame in which the button is
  // released.
  EXPECT_EQ(pressing, std::nullopt);
  EXPECT_EQ(releasing, c.expected);
}

// Each case's name becomes its test name, so names must be unique and made only of letters, digits
// and underscores. ButtonCorner and AccentBlockOutsideButton bracket the button's extent: (741,
// 453) still plays, while (922, 502), in the accent strip, does not.
INSTANTIATE_TEST_SUITE_P(
    Screens, DrawWindowClick,
    testing::Values(
        ClickCase{"SignedOutConnects", SignedOut{}, false, BUTTON_CENTRE, Action::Connect},
        ClickCase{"SigningInCancels", SigningIn{}, false, BUTTON_CENTRE, Action::Cancel},
        ClickCase{"UpdateAvailableUpdates", UpdateAvailable{"Ada", "2"}, false, BUTTON_CENTRE,
                  Action::Update},
        ClickCase{"FailedRetries", Failed{"boom"}, false, BUTTON_CENTRE, Action::Retry},
        ClickCase{"ReadyPlays", READY, false, BUTTON_CENTRE, Action::Play},
        ClickCase{"ButtonCorner", READY, false, ImVec2(741, 453), Action::Play},
        ClickCase{"PlayingIsDisabled", READY, true, BUTTON_CENTRE, std::nullopt},
        ClickCase{"DownloadingIsDisabled", Downloading{"Ada", "2", 1, 2}, false, BUTTON_CENTRE,
                  std::nullopt},
        ClickCase{"CheckingHasNoButton", Checking{}, false, BUTTON_CENTRE, std::nullopt},
        ClickCase{"LauncherUpdatedHasNoButton", LauncherUpdated{}, false, BUTTON_CENTRE,
                  std::nullopt},
        // The accent block reaches 5 points past the button; that strip is not the button.
        ClickCase{"AccentBlockOutsideButton", READY, false, ImVec2(922, 502), std::nullopt},
        ClickCase{"LinkText", READY, false, ImVec2(900, 80), Action::Logout},
        ClickCase{"LinkFarCornerBesideText", READY, false, ImVec2(781, 69), Action::Logout},
        ClickCase{"LinkWithEmptyAccount", Ready{"", "1"}, false, ImVec2(850, 80), Action::Logout},
        ClickCase{"BelowLink", READY, false, ImVec2(850, 93), std::nullopt},
        ClickCase{"NoLinkWhenSignedOut", SignedOut{}, false, ImVec2(850, 80), std::nullopt},
        ClickCase{"NoLinkWhileUpdatingLauncher", UpdatingLauncher{"v2", 1, 2}, false,
                  ImVec2(850, 80), std::nullopt},
        ClickCase{"Backdrop", READY, false, AWAY, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The accent block of the primary look sticks out past the button's right edge.
const platform::Rect ACCENT_STRIP{{921, 457}, {925, 505}};

// Each position is drawn twice and only the second frame is checked. Away from the button, the
// accent strip stays unpainted and the cursor is an arrow; over the button, the strip turns accent
// and the cursor a hand.
TEST(DrawWindowLook, CancelTurnsPrimaryWhileHovered) {
  test::HeadlessGui gui;
  const State state = SigningIn{};
  auto draw = [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); };
  gui.frame(AWAY, false, draw);
  gui.frame(AWAY, false, draw);
  EXPECT_FALSE(gui.painted(palette::ACCENT, ACCENT_STRIP));
  EXPECT_EQ(gui.cursor(), ImGuiMouseCursor_Arrow);
  gui.frame(BUTTON_CENTRE, false, draw);
  gui.frame(BUTTON_CENTRE, false, draw);
  EXPECT_TRUE(gui.painted(palette::ACCENT, ACCENT_STRIP));
  EXPECT_EQ(gui.cursor(), ImGuiMouseCursor_Hand);
}

// With running true, Ready's button is disabled: hovering it paints neither the accent strip nor
// the off-white face, and the cursor stays an arrow.
TEST(DrawWindowLook, DisabledButtonNeitherHighlightsNorChangesTheCursor) {
  test::HeadlessGui gui;
  const State state = READY;
  auto draw = [&](platform::UiArea& ui) { (void)draw_window(ui, state, true); };
  gui.frame(BUTTON_CENTRE, false, draw);
  gui.frame(BUTTON_CENTRE, false, draw);
  EXPECT_FALSE(gui.painted(palette::ACCENT, ACCENT_STRIP));
  EXPECT_FALSE(gui.painted(palette::OFF_WHITE, {{742, 454}, {918, 498}}));  // no off-white face
  EXPECT_EQ(gui.cursor(), ImGuiMouseCursor_Arrow);
}

TEST(DrawWindowLook, LinkTurnsAccentWhileHovered) {
  test::HeadlessGui gui;
  const State state = READY;
  // The hover point (790, 90) lies inside this rectangle, near its lower-left corner.
  const platform::Rect logout_text{{780, 68}, {921, 93}};
  auto draw = [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); };
  gui.frame(AWAY, false, draw);
  gui.frame(AWAY, false, draw);
  EXPECT_FALSE(gui.painted(palette::ACCENT, logout_text));
  gui.frame(ImVec2(790, 90), false, draw);
  gui.frame(ImVec2(790, 90), false, draw);
  EXPECT_TRUE(gui.painted(palette::ACCENT, logout_text));
  EXPECT_EQ(gui.cursor(), ImGuiMouseCursor_Hand);
}

TEST(DrawWindowLook, ProgressFillFollowsTheFraction) {
  test::HeadlessGui gui;
  const platform::Rect bar{{42, 454}, {726, 498}};
  // Each call draws one frame of Downloading with done out of total, and reports whether any
  // accent vertex fell inside the bar.
  auto painted_fill = [&](std::uint64_t done, std::uint64_t total) {
    const State state = Downloading{"Ada", "2", done, total};
    gui.frame(AWAY, false, [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); });
    return gui.painted(palette::ACCENT, bar);
  };
  // With a zero total, zero done paints no fill but one done paints some. With a total of 686 the
  // fill is about done points wide, so 4 leaves nothing after the 4-point inset and 5 leaves one
  // point.
  EXPECT_FALSE(painted_fill(0, 0));
  EXPECT_TRUE(painted_fill(1, 0));
  EXPECT_FALSE(painted_fill(4, 686));  // 4 points wide less 4 points of inset
  EXPECT_TRUE(painted_fill(5, 686));
}

TEST(DrawWindowLook, FailureMessageIsAccent) {
  test::HeadlessGui gui;
  const State state = Failed{"the gate could not be reached"};
  gui.frame(AWAY, false, [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); });
  // The reason's text is drawn in accent inside the status box.
  EXPECT_TRUE(gui.painted(palette::ACCENT, {{42, 454}, {724, 498}}));
}

// A line break in a text from outside draws as the placeholder: a second line would overlap
// "LOGOUT" below the account name, or the status box's top edge.
TEST(DrawWindowLook, TextsWithLineBreaksStayOnOneLine) {
  test::HeadlessGui gui;
  const auto drawn = [&](const State& state, ImU32 colour, platform::Rect below) {
    gui.frame(AWAY, false, [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); });
    return gui.painted(colour, below);
  };
  const platform::Rect under_the_account{{400, 64}, {775, 100}};
  // The unbroken long name does paint off-white on the account's line, which shows the region and
  // colour are right, so the two checks below test only the line break.
  EXPECT_TRUE(drawn(Ready{"Ada Lovelace Lovelace Lovelace Lovelace Lovelace", "1"},
                    palette::OFF_WHITE, {{400, 38}, {775, 62}}));
  // With \n or \r\n in the name, nothing off-white may reach the band below, where a second line
  // would go.
  EXPECT_FALSE(drawn(Ready{"Ada\nLovelace Lovelace Lovelace Lovelace Lovelace", "1"},
                     palette::OFF_WHITE, under_the_account));
  EXPECT_FALSE(drawn(Ready{"Ada\r\nLovelace Lovelace Lovelace Lovelace Lovelace", "1"},
                     palette::OFF_WHITE, under_the_account));
  const platform::Rect above_the_status{{42, 430}, {724, 458}};
  // A break in the failure reason must likewise not push accent text above the status box.
  EXPECT_FALSE(drawn(Failed{"the first line\nthe second line"}, palette::ACCENT, above_the_status));
}

// A reason past the status box's width (a path of more than 260 characters) is cut at its end,
// so that the start of the message, which says what failed, can be read inside the box.
TEST(DrawWindowLook, ALongFailureTextStaysInsideTheStatusBox) {
  test::HeadlessGui gui;
  // Appending 26-character folder names until the path reaches 300 characters makes the message
  // far wider than the box.
  std::string path = "C:\\users\\ada\\AppData\\Local\\quarnvale";
  while (path.size() < 300) path += "\\a folder with a long name";
  const State state = Failed{"the game could not be removed: " + path + ": access denied"};
  gui.frame(AWAY, false, [&](platform::UiArea& ui) { (void)draw_window(ui, state, false); });
  const float top = 452, bottom = 500;
  // Left of the box nothing is drawn in accent or shadow, so the text does not spill out past the
  // box's left side.
  EXPECT_FALSE(gui.painted(palette::ACCENT, {{0, top}, {40, bottom}}));
  EXPECT_FALSE(gui.painted(palette::SHADOW, {{0, top}, {40, bottom}}));
  // Right of the box, up to the accent block of the Retry button.
  EXPECT_FALSE(gui.painted(palette::ACCENT, {{726, top}, {744, bottom}}));
  EXPECT_FALSE(gui.painted(palette::SHADOW, {{726, top}, {744, bottom}}));
  // The text fills the box from near one end to near the other.
  EXPECT_TRUE(gui.painted(palette::ACCENT, {{40, top}, {70, bottom}}));
  EXPECT_TRUE(gui.painted(palette::ACCENT, {{696, top}, {726, bottom}}));
}

TEST(PaintVerticalFade, IsOneMeshWithTheAlphaAtEachEdge) {
  test::HeadlessGui gui;
  gui.frame(AWAY, false, [&](platform::UiArea& ui) {
    ImDrawList& painter = ui.painter();
    const int first_vertex = painter.VtxBuffer.Size;
    const int first_index = painter.IdxBuffer.Size;
    // Alpha is 150 at the top edge, y 20, and 0 at the bottom, y 80, across x 10 to 110. The
    // vertices run top-left, top-right, bottom-right, bottom-left.
    paint_vertical_fade(ui, {{10, 20}, {110, 80}}, 150, 0);
    ASSERT_EQ(painter.VtxBuffer.Size - first_vertex, 4);
    ASSERT_EQ(painter.IdxBuffer.Size - first_index, 6);
    const ImDrawVert* v = &painter.VtxBuffer[first_vertex];
    EXPECT_EQ(v[0].pos.x, 10);
    EXPECT_EQ(v[0].pos.y, 20);
    EXPECT_EQ(v[1].pos.x, 110);
    EXPECT_EQ(v[2].pos.y, 80);
    EXPECT_EQ(v[3].pos.x, 10);
    EXPECT_EQ(v[0].col, IM_COL32(0, 0, 0, 150));
    EXPECT_EQ(v[1].col, IM_COL32(0, 0, 0, 150));
    EXPECT_EQ(v[2].col, IM_COL32(0, 0, 0, 0));
    EXPECT_EQ(v[3].col, IM_COL32(0, 0, 0, 0));
    const ImDrawIdx* i = &painter.IdxBuffer[first_index];
    // Indices are compared relative to the first one, since the list may already hold vertices
    // from earlier in the frame; 0 1 2 and 0 2 3 are the quad's two triangles.
    const ImDrawIdx base = i[0];
    const ImDrawIdx expected[] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(i[k] - base, expected[k]);
  });
}

TEST(Palette, StraightAlphaGivesThePremultipliedColourOnScreen) {
  // box fill 15,15,15 at 190 is 20,20,20 at 190 straight: 15 * 255 / 190 = 20.1
  EXPECT_EQ(palette::BOX_FILL, IM_COL32(20, 20, 20, 190));
  // dim text: 120 * 255 / 128 = 239.1, 116 * 255 / 128 = 231.1, 110 * 255 / 128 = 219.1
  EXPECT_EQ(palette::DIM_TEXT, IM_COL32(239, 231, 219, 128));
  // Off-white is opaque, so its straight and on-screen values are the same.
  EXPECT_EQ(palette::OFF_WHITE, IM_COL32(239, 232, 220, 255));
}

}  // namespace
}  // namespace qv

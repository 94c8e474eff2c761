#include "window/draw_window.h"

#include <cfloat>
#include <string>
#include <string_view>

#include "assets.h"
#include "platform/text_case.h"
#include "window/palette.h"
#include "window/screen.h"

namespace qv {
namespace {

using platform::Rect;
using platform::UiArea;

constexpr std::string_view BACKDROP_ADDRESS = "bytes://../../../assets/backdrop.jpg";
constexpr std::string_view LOGO_ADDRESS = "bytes://../../../assets/logo.svg";

constexpr float LABEL_SIZE = 22;  // version, account, link
constexpr float STATUS_SIZE = 24;
constexpr float BUTTON_SIZE = 26;

// Which point of the text's bounding box lies on the anchor point, as fractions of its size.
struct Anchor {
  float x, y;
};
constexpr Anchor LEFT_TOP{0, 0}, RIGHT_TOP{1, 0}, RIGHT_CENTRE{1, 0.5f}, CENTRE{0.5f, 0.5f};

// Room left on each side of the status text inside its box, for the outline and the shadow.
constexpr float STATUS_MARGIN = 12;

ImVec2 text_extent(UiArea& ui, std::string_view text, float size) {
  return ui.font(size)->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
}

void paint_text_once(UiArea& ui, ImVec2 point, Anchor anchor, const std::string& text, float size,
                     ImU32 colour) {
  const ImVec2 extent = text_extent(ui, text, size);
  const ImVec2 top_left(point.x - anchor.x * extent.x, point.y - anchor.y * extent.y);
  ui.painter().AddText(ui.font(size), size, top_left, colour, text.data(),
                       text.data() + text.size());
}

// Every text here has one line of its own. A control character (a line break in an account name)
// would start a second line over whatever lies below, so it shows as the placeholder. Control
// characters are single bytes in UTF-8, never part of a longer sequence.
std::string one_line(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += "\uFFFD";
    } else {
      line += c;
    }
  }
  return line;
}

// Every text is shown on one line and in upper case.
std::string as_shown(std::string_view text) { return platform::to_upper(one_line(text)); }

// Paints a text already in its shown form; the shadow, when there is one, goes first.
void paint_shown_text(UiArea& ui, ImVec2 point, Anchor anchor, const std::string& shown, float size,
                      ImU32 colour, bool shadow = true) {
  // Letters beyond the built-in font's (a name in another script) are baked for the next frame.
  ui.toolkit().want_glyphs(shown);
  if (shadow) {
    const ImVec2 moved(point.x + 0.04f * size, point.y + 0.05f * size);
    paint_text_once(ui, moved, anchor, shown, size, palette::SHADOW);
  }
  paint_text_once(ui, point, anchor, shown, size, colour);
}

void paint_text(UiArea& ui, ImVec2 point, Anchor anchor, std::string_view text, float size,
                ImU32 colour, bool shadow = true) {
  paint_shown_text(ui, point, anchor, as_shown(text), size, colour, shadow);
}

// A rectangle without positive width or height shows nothing (ImGui would paint it flipped).
void fill_rect(UiArea& ui, Rect rect, ImU32 colour) {
  if (rect.max.x <= rect.min.x || rect.max.y <= rect.min.y) return;
  ui.painter().AddRectFilled(rect.min, rect.max, colour);
}

// A 2-point outline inside the rectangle's edge. ImGui strokes the path through
// min + 0.5 + (what is passed), so passing min + 0.5 centres the stroke 1 point inside.
void outline_rect(UiArea& ui, Rect rect, ImU32 colour) {
  ui.painter().AddRect(ImVec2(rect.min.x + 0.5f, rect.min.y + 0.5f),
                       ImVec2(rect.max.x - 0.5f, rect.max.y - 0.5f), colour, 0.0f, 0, 2.0f);
}

void paint_background(UiArea& ui, const Geometry& g) {
  ui.paint_picture(BACKDROP_ADDRESS, assets::backdrop_jpg(), g.backdrop);
  paint_vertical_fade(ui, g.top_fade, 150, 0);
  paint_vertical_fade(ui, g.bottom_fade, 0, 205);
  ui.paint_picture(LOGO_ADDRESS, assets::logo_svg(), g.logo);
}

// The account name and the "Logout" link; returns Logout when the link was clicked.
std::optional<Action> paint_account(UiArea& ui, const Geometry& g, const std::string& account) {
  paint_text(ui, g.account_anchor, RIGHT_TOP, account, LABEL_SIZE, palette::OFF_WHITE);
  const platform::Sense link = ui.sense(g.link, "##logout");
  paint_text(ui, g.logout_anchor, RIGHT_CENTRE, "Logout", LABEL_SIZE,
             link.hovered ? palette::ACCENT : palette::OFF_WHITE);
  if (link.hovered) ui.show_hand_cursor();
  return link.clicked ? std::optional(Action::Logout) : std::nullopt;
}

void paint_status(UiArea& ui, const Geometry& g, const Screen& screen) {
  fill_rect(ui, g.status_box, palette::BOX_FILL);
  if (screen.progress)
    fill_rect(ui, progress_fill(g.status_box, *screen.progress), palette::ACCENT);
  outline_rect(ui, g.status_box, palette::OFF_WHITE);
  // A failure's reason comes first and may run long (a deep path): what does not fit is cut
  // off at the end, measured as it is painted, after upper-casing.
  const float room = g.status_box.max.x - g.status_box.min.x - 2 * STATUS_MARGIN;
  const std::string status = cut_to_fit(as_shown(screen.status), room, [&](std::string_view text) {
    return text_extent(ui, text, STATUS_SIZE).x;
  });
  paint_shown_text(ui, g.status_anchor, CENTRE, status, STATUS_SIZE,
                   screen.status_in_accent ? palette::ACCENT : palette::OFF_WHITE);
}

void paint_button_face(UiArea& ui, const Geometry& g, std::string_view label, ButtonLook look) {
  switch (look) {
    case ButtonLook::Primary:
      fill_rect(ui, g.offset_block, palette::ACCENT);
      fill_rect(ui, g.button, palette::OFF_WHITE);
      paint_text(ui, g.button_anchor, CENTRE, label, BUTTON_SIZE, palette::DARK_TEXT, false);
      break;
    case ButtonLook::Secondary:
      fill_rect(ui, g.button, palette::BOX_FILL);
      outline_rect(ui, g.button, palette::OFF_WHITE);
      paint_text(ui, g.button_anchor, CENTRE, label, BUTTON_SIZE, palette::OFF_WHITE);
      break;
    case ButtonLook::Disabled:
      fill_rect(ui, g.button, palette::BOX_FILL);
      outline_rect(ui, g.button, palette::DIM_OUTLINE);
      paint_text(ui, g.button_anchor, CENTRE, label, BUTTON_SIZE, palette::DIM_TEXT);
      break;
  }
}

// An enabled button is sensed first: hovering turns any button primary.
std::optional<Action> paint_button(UiArea& ui, const Geometry& g, const ScreenButton& button) {
  if (!button.action) {
    paint_button_face(ui, g, button.label, ButtonLook::Disabled);
    return std::nullopt;
  }
  const platform::Sense sense = ui.sense(g.button, "##action");
  if (sense.hovered) ui.show_hand_cursor();
  paint_button_face(ui, g, button.label, sense.hovered ? ButtonLook::Primary : button.look);
  return sense.clicked ? button.action : std::nullopt;
}

}  // namespace

void paint_vertical_fade(UiArea& ui, Rect rect, std::uint8_t top, std::uint8_t bottom) {
  ImDrawList& painter = ui.painter();
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  painter.PrimReserve(6, 4);
  const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
  for (int index : {0, 1, 2, 0, 2, 3}) painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + index));
  painter.PrimWriteVtx(rect.min, uv, palette::fade_black(top));
  painter.PrimWriteVtx(ImVec2(rect.max.x, rect.min.y), uv, palette::fade_black(top));
  painter.PrimWriteVtx(rect.max, uv, palette::fade_black(bottom));
  painter.PrimWriteVtx(ImVec2(rect.min.x, rect.max.y), uv, palette::fade_black(bottom));
}

std::optional<Action> draw_window(UiArea& ui, const State& state, bool game_running) {
  const Screen screen = screen_for(state, game_running);
  const Rect window = ui.window_rect();
  ui.set_clip_rect(window);
  const Geometry g = geometry_for(window, screen.button.has_value());
  paint_background(ui, g);
  if (screen.version) {
    paint_text(ui, g.version_anchor, LEFT_TOP, *screen.version, LABEL_SIZE, palette::OFF_WHITE);
  }
  std::optional<Action> link;
  if (screen.account) link = paint_account(ui, g, *screen.account);
  paint_status(ui, g, screen);
  std::optional<Action> pressed;
  if (screen.button) pressed = paint_button(ui, g, *screen.button);
  return pressed ? pressed : link;
}

}  // namespace qv

#include "platform/gui_toolkit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/system_fonts.h"
#include "platform/utf8.h"

namespace qv::platform {

// Written by the decoding thread, read by the GUI thread; shared so that a decoder that ends
// after the toolkit is gone still has somewhere to write.
struct DecodeSlot {
  std::mutex mutex;
  std::optional<Expected<RgbaImage, ImageError>> result;
};

struct GuiToolkit::Picture {
  std::shared_ptr<DecodeSlot> slot;
  ImTextureID texture = nullptr;
  bool failed = false;
};

namespace {

// Basic Latin, Latin-1 Supplement and Latin Extended-A and -B: what upper-cased launcher texts,
// and most account names, are made of; and the ellipsis that ends a text cut short. Letters of
// other scripts come from the system's fonts when a text shows them.
constexpr std::pair<char32_t, char32_t> GLYPH_RANGES[] = {
    {0x20, 0x7E}, {0xA0, 0x24F}, {0x2026, 0x2026}};

struct PendingGlyph {
  int rect = 0;
  GlyphBitmap bitmap;
};

void add_glyph(ImFontAtlas& atlas, ImFont* font, VariableFont& source, char32_t c, float pixels,
               std::vector<PendingGlyph>& pending) {
  std::optional<GlyphBitmap> glyph = source.glyph(c, pixels);
  if (!glyph) return;
  // The packer needs a non-empty rectangle even for a blank glyph such as the space.
  const int rect = atlas.AddCustomRectFontGlyph(font, ImWchar(c), std::max(glyph->width, 1),
                                                std::max(glyph->height, 1), glyph->advance,
                                                ImVec2(glyph->offset_x, glyph->offset_y));
  pending.push_back({rect, std::move(*glyph)});
}

void add_glyphs(ImFontAtlas& atlas, ImFont* font, VariableFont& source, float pixels,
                std::vector<PendingGlyph>& pending) {
  for (auto [first, last] : GLYPH_RANGES) {
    for (char32_t c = first; c <= last; ++c) add_glyph(atlas, font, source, c, pixels, pending);
  }
}

void copy_glyphs(ImFontAtlas& atlas, const std::vector<PendingGlyph>& pending) {
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  for (const PendingGlyph& glyph : pending) {
    const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(glyph.rect);
    const GlyphBitmap& bitmap = glyph.bitmap;
    for (int y = 0; y < bitmap.height; ++y) {
      std::copy_n(&bitmap.coverage[std::size_t(y) * bitmap.width], bitmap.width,
                  pixels + std::size_t(rect->Y + y) * width + rect->X);
    }
  }
}

}  // namespace

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions definitions;
  definitions.font_data.emplace(DEFAULT_KEY, FontData{});
  definitions.families[FontFamily::Proportional] = {std::string(DEFAULT_KEY)};
  definitions.families[FontFamily::Monospace] = {std::string(DEFAULT_KEY)};
  return definitions;
}

GuiToolkit::GuiToolkit(std::shared_ptr<Repainter> repainter, TextureBackend* textures,
                       float pixel_scale)
    : repainter_(std::move(repainter)), textures_(textures), pixel_scale_(pixel_scale) {}

GuiToolkit::~GuiToolkit() {
  if (!textures_) return;
  for (auto& [address, picture] : pictures_) {
    if (picture->texture) textures_->release(picture->texture);
  }
}

// ImGui 1.86 cannot set variation axes, so the variable fonts are rasterised here with FreeType
// and laid over the toolkit's own font as custom glyphs. Custom glyphs are registered after the
// font's own, so they take precedence and the own glyphs remain as the fallback. The fonts are
// baked at the window's pixel scale and drawn at their point size, which keeps text crisp.
void GuiToolkit::set_fonts(const FontDefinitions& definitions, std::span<const float> sizes) {
  layers_.clear();
  auto family = definitions.families.find(FontFamily::Proportional);
  if (family != definitions.families.end()) {
    for (auto key = family->second.rbegin(); key != family->second.rend(); ++key) {
      auto data = definitions.font_data.find(*key);
      if (data == definitions.font_data.end() || data->second.files.empty()) continue;
      auto font = VariableFont::open(data->second.files, data->second.axes);
      if (font) layers_.push_back(std::move(*font));
    }
  }
  sizes_.assign(sizes.begin(), sizes.end());
  build_atlas();
}

void GuiToolkit::build_atlas() {
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  atlas.Clear();
  fonts_.clear();
  std::vector<PendingGlyph> pending;
  for (float size : sizes_) {
    ImFontConfig config;
    config.SizePixels = std::round(size * pixel_scale_);
    ImFont* font = atlas.AddFontDefault(&config);
    for (VariableFont& layer : layers_) add_glyphs(atlas, font, layer, config.SizePixels, pending);
    for (auto [c, face] : fallback_letters_) {
      add_glyph(atlas, font, fallbacks_[face], c, config.SizePixels, pending);
    }
    fonts_.emplace_back(size, font);
  }
  atlas.Build();
  copy_glyphs(atlas, pending);
}

void GuiToolkit::want_glyphs(std::string_view text) {
  if (fonts_.empty()) return;
  const ImFont& baked = *fonts_.front().second;
  bool noted = false;
  for (std::size_t at = 0; at < text.size();) {
    // A broken sequence is drawn as U+FFFD, so that is the letter it needs.
    const std::optional<CodePoint> read = code_point_at(text, at);
    at += read ? read->length : 1;
    const char32_t c = read ? read->value : 0xFFFD;
    // ImGui 1.86 holds 16-bit letters only; control characters are never drawn.
    if (c < 0x20 || c > 0xFFFF || looked_for_.contains(c)) continue;
    looked_for_.insert(c);
    if (baked.FindGlyphNoFallback(ImWchar(c)) != nullptr) continue;
    wanted_ += c;
    noted = true;
  }
  if (noted) repainter_->request_repaint();
}

// Installed faces are opened in the system's order of preference, and only those that give a
// letter are kept, so the atlas grows by the letters actually shown and nothing more.
bool GuiToolkit::refresh_fonts() {
  if (wanted_.empty()) return false;
  std::u32string missing = std::exchange(wanted_, {});
  const std::size_t known = fallback_letters_.size();
  for (const SystemFontFace& listed : system_font_faces(missing)) {
    const int first = listed.index == SystemFontFace::ALL_FACES ? 0 : listed.index;
    int last = first;
    for (int index = first; index <= last && !missing.empty(); ++index) {
      auto face = VariableFont::open_file(listed.file, index, {});
      if (!face) break;
      if (listed.index == SystemFontFace::ALL_FACES) last = face->faces_in_file() - 1;
      const auto gives = [&](char32_t c) { return face->has_glyph(c); };
      if (std::none_of(missing.begin(), missing.end(), gives)) continue;
      for (char32_t c : missing) {
        if (gives(c)) fallback_letters_.emplace(c, fallbacks_.size());
      }
      std::erase_if(missing, gives);
      fallbacks_.push_back(std::move(*face));
    }
    if (missing.empty()) break;
  }
  // Letters that no installed font has keep the placeholder, and cost no rebuild.
  if (fallback_letters_.size() == known) return false;
  build_atlas();
  return true;
}

ImFont* GuiToolkit::font(float size) const {
  ImFont* best = nullptr;
  float distance = 0;
  for (auto [baked, font] : fonts_) {
    if (!best || std::abs(baked - size) < distance) {
      best = font;
      distance = std::abs(baked - size);
    }
  }
  return best ? best : ImGui::GetFont();
}

void GuiToolkit::set_dark_style() { ImGui::StyleColorsDark(); }

void GuiToolkit::install_image_loaders() { loaders_installed_ = true; }

void GuiToolkit::start_decoding(Picture& picture, std::span<const unsigned char> bytes, bool svg,
                                int width, int height) {
  picture.slot = std::make_shared<DecodeSlot>();
  auto decode = [slot = picture.slot, repainter = repainter_, bytes, svg, width, height] {
    auto image = svg ? rasterise_svg(bytes, width, height) : decode_image(bytes);
    {
      std::lock_guard lock(slot->mutex);
      slot->result = std::move(image);
    }
    repainter->request_repaint();
  };
  try {
    std::thread(std::move(decode)).detach();
  } catch (const std::system_error&) {
    picture.failed = true;  // no thread: the placeholder stays
  }
}

void GuiToolkit::paint_picture(ImDrawList& painter, std::string_view address,
                               std::span<const unsigned char> bytes, Rect rect) {
  if (!loaders_installed_ || !textures_) return;
  auto found = pictures_.find(address);
  if (found == pictures_.end()) {
    found = pictures_.emplace(std::string(address), std::make_unique<Picture>()).first;
    const bool svg = address.ends_with(".svg");
    start_decoding(*found->second, bytes, svg,
                   int(std::lround((rect.max.x - rect.min.x) * pixel_scale_)),
                   int(std::lround((rect.max.y - rect.min.y) * pixel_scale_)));
  }
  Picture& picture = *found->second;
  if (!picture.texture && !picture.failed) {
    std::lock_guard lock(picture.slot->mutex);
    if (picture.slot->result) {
      if (*picture.slot->result) picture.texture = textures_->upload(**picture.slot->result);
      picture.failed = !picture.texture;
      picture.slot->result.reset();
    }
  }
  if (picture.texture) painter.AddImage(picture.texture, rect.min, rect.max);
}

}  // namespace qv::platform

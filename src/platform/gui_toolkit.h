#pragma once
// What the GUI shell sets up once per GUI context and the window draws with: fonts (variable
// fonts layered over the toolkit's own), the visual style and the picture loaders.
// GUI thread only, unless a method says otherwise.
#include <imgui.h>

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_loader.h"
#include "platform/repainter.h"
#include "platform/variable_font.h"

namespace qv::platform {

struct Rect {
  ImVec2 min;
  ImVec2 max;
};

// A font's files, in order of preference (a font split by script: glyphs come from the first
// file that has them, laid out by the first file's metrics), with the variation axes to apply
// to all of them. No files stand for the toolkit's own font.
struct FontData {
  std::vector<FontBytes> files;
  std::vector<AxisValue> axes;
};

enum class FontFamily { Proportional, Monospace };

// Font data by key, and per family the keys in order of preference: a character is taken from
// the first font in the list that has it.
struct FontDefinitions {
  static constexpr std::string_view DEFAULT_KEY = "default";
  std::map<std::string, FontData, std::less<>> font_data;
  std::map<FontFamily, std::vector<std::string>> families;

  // The toolkit's own font under DEFAULT_KEY, alone in both families. Pure.
  [[nodiscard]] static FontDefinitions defaults();
};

// Turns decoded pictures into GPU textures; the shell's graphics layer supplies it.
class TextureBackend {
 public:
  virtual ~TextureBackend() = default;
  [[nodiscard]] virtual ImTextureID upload(const RgbaImage& image) = 0;
  virtual void release(ImTextureID texture) = 0;
};

class GuiToolkit {
 public:
  // `textures` may be null (no graphics): pictures then stay placeholders. `pixel_scale` is
  // pixels per logical point. Works on the current ImGui context.
  GuiToolkit(std::shared_ptr<Repainter> repainter, TextureBackend* textures, float pixel_scale);
  ~GuiToolkit();
  GuiToolkit(const GuiToolkit&) = delete;
  GuiToolkit& operator=(const GuiToolkit&) = delete;

  // Bakes the proportional family at each of `sizes` (points) into the font atlas. Before the
  // first frame only: the atlas texture is made from it then. Fonts that cannot be opened are
  // left out, so the toolkit's own font always remains.
  void set_fonts(const FontDefinitions& definitions, std::span<const float> sizes);
  // Notes the letters of `text` (UTF-8) that the baked fonts lack, to be looked for in the
  // system's fonts before the next frame; asks for that frame when there are new ones. Each
  // letter is looked for once. Inside a frame.
  void want_glyphs(std::string_view text);
  // Bakes the letters noted since the last call from the system's fonts that have them (the
  // family's own fonts keep every letter they have) and returns true when the atlas was rebuilt,
  // so that its texture must be made again. Between frames; the shell calls it before each.
  [[nodiscard]] bool refresh_fonts();
  // The baked font whose size is nearest to `size`; the toolkit's default before set_fonts.
  [[nodiscard]] ImFont* font(float size) const;
  void set_dark_style();
  // From now on pictures are decoded (off the GUI thread) and shown once ready.
  void install_image_loaders();
  // Paints the picture whose encoded bytes are registered under `address` so that it fills
  // `rect`; paints nothing until it has been decoded and uploaded. `bytes` must live for the
  // whole run. SVG (by the address's extension) is rasterised at the rectangle's pixel size.
  void paint_picture(ImDrawList& painter, std::string_view address,
                     std::span<const unsigned char> bytes, Rect rect);

  [[nodiscard]] const std::shared_ptr<Repainter>& repainter() const { return repainter_; }
  [[nodiscard]] float pixel_scale() const { return pixel_scale_; }

 private:
  struct Picture;
  void start_decoding(Picture& picture, std::span<const unsigned char> bytes, bool svg, int width,
                      int height);

  std::shared_ptr<Repainter> repainter_;
  TextureBackend* textures_;
  float pixel_scale_;
  bool loaders_installed_ = false;
  void build_atlas();

  std::vector<std::pair<float, ImFont*>> fonts_;
  std::vector<VariableFont> layers_;     // the family's fonts, back to front
  std::vector<float> sizes_;             // in points
  std::vector<VariableFont> fallbacks_;  // installed faces that gave letters, in order of use
  std::map<char32_t, std::size_t> fallback_letters_;  // letter -> the face in fallbacks_
  std::set<char32_t> looked_for_;                     // found or not, never looked for again
  std::u32string wanted_;                             // noted, not looked for yet
  std::map<std::string, std::unique_ptr<Picture>, std::less<>> pictures_;
};

}  // namespace qv::platform

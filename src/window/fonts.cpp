/*
 * Builds the toolkit's font definitions from its defaults with the built-in font placed first,
 * then applies them at the window's text sizes with the dark style and image loaders.
 */
#include "window/fonts.h"

#include "assets.h"

namespace qv {

void install_fonts(platform::GuiToolkit& toolkit) {
  platform::FontDefinitions definitions = platform::FontDefinitions::defaults();
  // insert_or_assign replaces any default entry already keyed saira.
  definitions.font_data.insert_or_assign("saira",
                                         platform::FontData{{assets::font(), assets::font_ext()},
                                                            {{"wdth", 50.0f}, {"wght", 800.0f}}});
  for (auto family : {platform::FontFamily::Proportional, platform::FontFamily::Monospace}) {
    auto& keys = definitions.families[family];
    keys.insert(keys.begin(), "saira");
  }
  toolkit.set_fonts(definitions, TEXT_SIZES);
  toolkit.set_dark_style();
  toolkit.install_image_loaders();
}

}  // namespace qv

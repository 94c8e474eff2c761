#pragma once
// The window's look: the built-in font, the dark style and the picture loaders. GUI thread,
// before the first frame.
#include "platform/gui_toolkit.h"

namespace qv {

// The text sizes (points) the window draws: labels, the status and button labels.
inline constexpr float TEXT_SIZES[] = {22, 24, 26};

// Registers the built-in Saira font (its Latin file, then its Latin Extended file for the letters
// the first lacks) as "saira" at "wdth" 50 and "wght" 800, heading both font families with the
// toolkit's own font behind it; then the dark style and the image loaders.
void install_fonts(platform::GuiToolkit& toolkit);

}  // namespace qv

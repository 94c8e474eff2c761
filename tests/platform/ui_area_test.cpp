#include "platform/ui_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

// The toolkit's default rule: presses less than 0.3 s and 6 points apart repeat each other.
constexpr float QUICK = 0.05f;
constexpr float PAUSE = 0.5f;

const Rect SENSED{{50, 25}, {150, 75}};

// One press and release of the primary button.
struct Press {
  float after;  // seconds since the release before it
  ImVec2 at;
};

// A bare GUI context with the toolkit's own font and one sensed rectangle.
class SensedRectangle {
 public:
  SensedRectangle() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(200, 100);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    toolkit_ = std::make_unique<GuiToolkit>(std::make_shared<Repainter>(), nullptr, 1.0f);
  }
  ~SensedRectangle() {
    toolkit_.reset();
    ImGui::DestroyContext(context_);
  }
  SensedRectangle(const SensedRectangle&) = delete;
  SensedRectangle& operator=(const SensedRectangle&) = delete;

  // How many clicks the rectangle reported over `presses`, each in frames of its own: the
  // pointer arrives, the button goes down, the button comes up.
  int clicks(const std::vector<Press>& presses) {
    int clicked = 0;
    for (const Press& press : presses) {
      clicked += frame(press.after, press.at, false);
      clicked += frame(FRAME, press.at, true);
      clicked += frame(FRAME, press.at, false);
    }
    return clicked;
  }

 private:
  static constexpr float FRAME = 1.0f / 60.0f;

  bool frame(float seconds, ImVec2 pointer, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = seconds;
    io.MousePos = pointer;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    bool clicked = false;
    {
      UiArea root(*toolkit_);
      clicked = root.sense(SENSED, "##sensed").clicked;
    }
    ImGui::Render();
    return clicked;
  }

  ImGuiContext* context_;
  std::unique_ptr<GuiToolkit> toolkit_;
};

struct ClickCase {
  std::string name;
  std::vector<Press> presses;
  int clicks;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class UiAreaSense : public testing::TestWithParam<ClickCase> {};

// A double click acts once, however the screen changed under it after the first click.
TEST_P(UiAreaSense, CountsAQuickSeriesAtOneSpotAsOneClick) {
  SensedRectangle rectangle;
  EXPECT_EQ(rectangle.clicks(GetParam().presses), GetParam().clicks);
}

const ImVec2 MIDDLE(100, 50);

INSTANTIATE_TEST_SUITE_P(
    Presses, UiAreaSense,
    testing::Values(
        ClickCase{"OneClick", {{PAUSE, MIDDLE}}, 1},
        ClickCase{"DoubleClick", {{PAUSE, MIDDLE}, {QUICK, MIDDLE}}, 1},
        ClickCase{"TripleClick", {{PAUSE, MIDDLE}, {QUICK, MIDDLE}, {QUICK, MIDDLE}}, 1},
        ClickCase{"DoubleClickMovedAPoint", {{PAUSE, MIDDLE}, {QUICK, ImVec2(102, 51)}}, 1},
        ClickCase{"AgainAfterAPause", {{PAUSE, MIDDLE}, {PAUSE, MIDDLE}}, 2},
        ClickCase{"DoubleClickThenAgainAfterAPause",
                  {{PAUSE, MIDDLE}, {QUICK, MIDDLE}, {PAUSE, MIDDLE}},
                  2},
        ClickCase{"QuicklyElsewhereInside", {{PAUSE, MIDDLE}, {QUICK, ImVec2(140, 50)}}, 2}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qv::platform

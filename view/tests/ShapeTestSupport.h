// What the shape and mask tests share: a 200 x 160 memory DC bound to the engine at ten page
// units a pixel (page origin at device (0, 0)), a colour table whose colours are easy to tell
// apart and whose output test the test switches, and makers of page objects.
#pragma once

#include "view/DrawDC.h"
#include "view/EngineSession.h"
#include "view/EngineShapes.h"
#include "view/LineStyles.h"

#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "platform/win/tests/WmTestSupport.h"
#include "store/services/ColorServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace shapetest {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPaper = RGB(255, 255, 200);  // colour 2
constexpr COLORREF kBlack = RGB(0, 0, 0);        // colour 3
constexpr COLORREF kRed = RGB(255, 0, 0);        // colour 4
constexpr COLORREF kBlue = RGB(0, 0, 255);       // colour 5
constexpr COLORREF kGreen = RGB(0, 160, 0);      // colour 6 and every other colour

constexpr std::uint16_t kColorRed = 4;
constexpr std::uint16_t kColorBlue = 5;

// The output test of the colour table: whether strokes (flag 1) and fills (flag 0) are on.
struct OutputSwitch {
    bool stroke = true;
    bool fill = true;
};
inline OutputSwitch& Output()
{
    static OutputSwitch output;
    return output;
}

inline void RegisterTestColors()
{
    ColorServices colors = servicetest::QuietColor();
    colors.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
        switch (index) {
        case 2: *out = kPaper; break;
        case 3: *out = kBlack; break;
        case 4: *out = kRed; break;
        case 5: *out = kBlue; break;
        default: *out = kGreen; break;
        }
        return lc::kNoErr;
    };
    colors.isColorOnOutput = [](const SEGMENT*, std::int16_t flag) {
        return static_cast<std::int16_t>((flag == 1 ? Output().stroke : Output().fill) ? 1 : 0);
    };
    ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
}

// Page units (ten a pixel) of a pixel value.
constexpr std::int16_t Px(int pixels)
{
    return static_cast<std::int16_t>(pixels * 10);
}
// A line weight of `pixels` device pixels.
constexpr std::uint32_t WeightPx(int pixels)
{
    return static_cast<std::uint32_t>(pixels * 10 * 64);
}

// A box, ellipse or polygon on the pixel rectangle, red fill, blue stroke.
inline SEGMENT Shape(std::uint8_t kind, int l, int t, int r, int b, std::uint32_t weight,
                     std::uint8_t fill)
{
    SEGMENT s;
    std::memset(&s, 0, sizeof s);
    s.flags = static_cast<std::uint16_t>(kind | kSegShown);
    s.bounds = ShortRect(Px(l), Px(t), Px(r), Px(b));
    s.transformRef = kNoTransform;
    s.attr4 = kColorRed;
    s.attr224 = 100;
    s.box.strokeWeight = weight;
    s.box.fill = fill;
    s.box.attr40 = kColorBlue;
    s.box.attr44 = 100;
    s.contentKey = -1;
    s.frameKey = -1;
    return s;
}

// A regular polygon (outline selector 0) of `sides` and star inset percent `inset`.
inline SEGMENT Polygon(int l, int t, int r, int b, std::uint8_t sides, std::uint8_t inset,
                       std::uint32_t weight, std::uint8_t fill)
{
    SEGMENT s = Shape(kSegKindPolygon, l, t, r, b, weight, fill);
    s.polygon.pointListId = -1;
    s.polygon.outline64 = sides;
    s.polygon.outline65 = inset;
    return s;
}

// A blue line (object colour 5) between two pixel points.
inline SEGMENT Line(int x0, int y0, int x1, int y1, std::uint32_t weight, std::uint8_t style)
{
    SEGMENT s = Shape(kSegKindLine, 0, 0, 0, 0, weight, 0);
    s.attr4 = kColorBlue;
    s.line.stroke32 = style;
    s.line.start = ShortPoint{Px(x0), Px(y0)};
    s.line.end = ShortPoint{Px(x1), Px(y1)};
    s.bounds = ShortRect(s.line.start, s.line.end);
    return s;
}

class EngineCanvasTest : public lc::win::testing::WmTest {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 160;

    void SetUp() override
    {
        WmTest::SetUp();
        servicetest::RegisterQuietServices();
        RegisterTestColors();
        Output() = OutputSwitch{};
        ASSERT_EQ(StartEngineSession(), lc::kNoErr);
        m_dc = std::make_unique<lc::win::testing::MemoryDc>(kWidth, kHeight);
        m_dc->Fill(kWhite);
        SetCurrentDrawDC(m_dc->dc());
        ASSERT_EQ(BindEngineToDC(Binding()), lc::kNoErr);
    }
    void TearDown() override
    {
        UnbindEngineDC();
        SetCurrentDrawDC(0);
        m_dc.reset();
        EndEngineSession();
        UnregisterAllServices();
        Output() = OutputSwitch{};
        WmTest::TearDown();
    }

    // Ten page units a pixel: 2 / (2 * floor(20 / 2)).
    static EngineBinding Binding()
    {
        EngineBinding b;
        b.numX = b.numY = 2;
        b.denX = b.denY = 20;
        return b;
    }

    COLORREF At(int x, int y) const { return GetPixel(m_dc->dc(), x, y); }
    void Clear() { m_dc->Fill(kWhite); }
    int Count(COLORREF color, int l, int t, int r, int b) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += At(x, y) == color ? 1 : 0;
        return n;
    }

    std::unique_ptr<lc::win::testing::MemoryDc> m_dc;
};

}  // namespace shapetest

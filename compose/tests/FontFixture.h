// A publication with an empty font list and the font machinery's services, for the tests of
// fonts, caches and the font list:
//
//   FontFixture f;
//   ASSERT_EQ(f.Build(), lc::kNoErr);
//   f.UseTwipsTarget();                                // measure at 1440 units per inch
//   const std::int16_t font = f.AddFont("Nimbus Sans");
//   lc::TypeSpec spec = f.Spec(font, 120);             // 12 points
//   FontObject* object = GetMeasuringFont(spec);
//
// The Korean resource library is the resource library. Devices: the display (MM_TEXT at its pixels per inch) and a target that measures in twips as
// a printer target does (a device of 1440 units per inch). Alerts shown are recorded. The destructor releases the fonts, the caches and the devices.
#pragma once

#include "compose/FontCache.h"
#include "compose/FontList.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "store/tests/PubFixture.h"
#include "text/TextSpecs.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FontFixture {
public:
    FontFixture() = default;
    ~FontFixture();
    FontFixture(const FontFixture&) = delete;
    FontFixture& operator=(const FontFixture&) = delete;

    // The publication, an empty font list and a style list, the services (a view whose
    // information contexts are the window layer's, a shell that records alerts, the fonts').
    [[nodiscard]] lc::ErrCode Build();

    OutputDevice* Display() const { return m_display; }
    OutputDevice* Twips() const { return m_twips; }
    // The publication's view device is the display; its target the display or the twips one.
    void UseDisplayTarget();
    void UseTwipsTarget();

    // Appends an installed, used face record; its index.
    std::int16_t AddFont(const char* name, std::uint8_t charSet = 0, std::uint8_t pitch = 0x22,
                         std::uint16_t flags = kFontInstalled | kFontUsed);
    // A plain spec of `font` at `tenths` of a point.
    static lc::TypeSpec Spec(std::int16_t font, std::uint16_t tenths);

    // The font list's handle, opened again when a check or rebuild closed it.
    HSTORELIST FontList() const;
    std::int16_t StyleListId() const { return m_styleListId; }
    PubFixture& Pub() { return m_pub; }

    // The alerts shown since Build: (message, reason).
    static std::vector<std::pair<std::int16_t, std::int16_t>>& Alerts();

private:
    PubFixture m_pub;
    std::int16_t m_styleListId = -1;
    lc::testres::ScopedResourceModule m_resources;
    HDC m_twipsDc = 0;
    OutputDevice* m_display = nullptr;
    OutputDevice* m_twips = nullptr;
};

// The glyph name of a printable ASCII character (32-126).
[[nodiscard]] const char* AsciiGlyphName(int c);

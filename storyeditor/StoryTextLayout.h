// The geometry behind a story editor window's text view: the story's display lines (kept by
// its StoryLineTable) as pixel positions, the display font with its width tables, scrolling
// by lines and pages, and the pixel bands that changed, sent to the views that listen.
//
//   lc::toolbox::Port port;                      // the text view's port
//   TextPos start; InitTextPos(&start, story, 0); SetTextPosOffset(&start, offset);
//   auto* layout = new StoryTextLayout(wrapWidth, viewHeight, minWidth, &start, &port);
//   ReleaseTextPos(&start);
//   if (!lc::toolbox::IsObjectConstructed(layout)) { ... layout->ErrorState() ... }
//   layout->PageDown();
//   for (std::int16_t n = 0; n < layout->VisibleLineCount(); ++n) Draw(layout->LineTop(n), ...);
//
// All values are 16-bit pixels in the view (y = 0 at the top of the text area, x = 0 at the
// text column's left edge); offsets are 32-bit character offsets into the story.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Dependents.h"
#include "platform/toolbox/FontObject.h"
#include "platform/toolbox/Object.h"
#include "text/EditLog.h"
#include "text/TextScanners.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class Story;
class StoryLineTable;
class StoryIconFont;
namespace lc {
struct TypeSpec;
}

inline constexpr lc::ErrCode kErrLayoutNotMade = 12502;
inline constexpr lc::ErrCode kErrLayoutReset = 12506;
inline constexpr lc::ErrCode kErrLayoutResize = 12508;
inline constexpr lc::ErrCode kErrLayoutScroll = 12511;
inline constexpr lc::ErrCode kErrLayoutTop = 12519;
inline constexpr lc::ErrCode kErrLayoutFill = 12520;

// Codes of a LayoutDirtyBand, as the views act on them; a code of kBandScrollLimit or less
// scrolls the band by that many pixels.
inline constexpr std::int16_t kBandRepaint = 32767;
inline constexpr std::int16_t kBandTailShorter = 32766;
inline constexpr std::int16_t kBandFreeze = 32765;
inline constexpr std::int16_t kBandThaw = 32764;
inline constexpr std::int16_t kBandReset = 32763;
inline constexpr std::int16_t kBandScrollLimit = 32762;

// A band sent to the listeners as the message {top, bottom, code} (each a 16-bit value).
struct LayoutDirtyBand {
    std::int16_t top;
    std::int16_t bottom;
    std::int16_t code;
};

// The story editor's display settings of a publication.
struct StoryDisplaySettings {
    std::int16_t fontId = -1;     // in the publication's font list; -1 the roman default face
    std::int16_t sizeTenths = 120;
};

class StoryTextLayout : public lc::toolbox::Object {
public:
    // The paragraph metrics of a line start, in pixels.
    struct ParagraphMetrics {
        std::int16_t firstWidth;
        std::int16_t otherWidth;
        std::int16_t firstIndent;
        std::int16_t leftIndent;
        std::int16_t spaceBefore;
        std::int16_t spaceAfter;
    };

    // A layout of `wrapWidth` by `viewHeight` pixels on `port` (not owned), starting at the
    // paragraph holding `start`. Fails with kErrLayoutNotMade.
    StoryTextLayout(std::int16_t wrapWidth, std::int16_t viewHeight, std::int16_t minWidth,
                    TextPos* start, lc::toolbox::Port* port,
                    const StoryDisplaySettings& settings = {});
    ~StoryTextLayout() override;

    [[nodiscard]] lc::ErrCode ErrorState() const { return m_error; }
    [[nodiscard]] StoryLineTable* LineTable() const { return m_lines; }
    [[nodiscard]] Story* LayoutStory() const { return m_story; }
    lc::toolbox::Dependents& Listeners() { return m_listeners; }

    // ---- geometry of visible line n (the extra line, when shown, is the last) -------------
    [[nodiscard]] std::int16_t VisibleLineCount() const;
    [[nodiscard]] bool ExtraLineShown() const { return m_extraLine; }
    [[nodiscard]] std::int16_t LineTop(std::int16_t n) const;
    [[nodiscard]] std::int16_t LineBottom(std::int16_t n) const;
    [[nodiscard]] std::int16_t LineStartX(std::int16_t n) const;
    [[nodiscard]] std::int16_t LineBaseline(std::int16_t n) const;
    [[nodiscard]] std::uint32_t LineStartOffset(std::int16_t n) const;
    [[nodiscard]] std::uint32_t LineEndOffset(std::int16_t n) const;
    [[nodiscard]] std::int16_t LineAtY(std::int16_t y) const;
    // The visible line holding the offset (the story end on the last line it ends); -1.
    [[nodiscard]] std::int16_t LineOfOffset(std::uint32_t offset) const;

    // ---- positions ------------------------------------------------------------------------
    // The x of `offset` on line n: the left x plus the text's width up to it.
    [[nodiscard]] std::int16_t XOfOffset(std::int16_t n, std::uint32_t offset);
    // The offset nearest to x on line n: before a character when x lies in its first half
    // (first three quarters for a tab), else after it; the story end on the extra line.
    [[nodiscard]] std::uint32_t OffsetAtX(std::int16_t n, std::int16_t x);

    // ---- scrolling (each returns the error) -----------------------------------------------
    lc::ErrCode ScrollLinesDown(std::int16_t n, bool notify);
    lc::ErrCode ScrollLinesUp(std::int16_t n, bool notify);
    lc::ErrCode PageDown();
    lc::ErrCode PageUp();
    // Shows the offset with its line at the top when it is not shown whole.
    lc::ErrCode ShowOffset(std::uint32_t offset);
    lc::ErrCode FillView();

    // ---- display font and measuring -------------------------------------------------------
    lc::ErrCode SetDisplayFont();
    // Selects the display font of a run [start, end) with its TypeSpec.
    void SelectRunFont(const lc::TypeSpec& spec, std::uint32_t start, std::uint32_t end,
                       bool force);
    // Selects the run holding `offset` (nothing when the cached run holds it).
    void SelectRunAt(std::uint32_t offset);
    // The width of `count` story bytes from `offset` (markers and tabs included, runs
    // selected as they come), the bytes beginning `startX` pixels from the text column's left
    // edge; stops once the width passes `cap` (the answer is then above cap).
    std::int32_t MeasureSpan(StoryCharReader& text, std::uint32_t offset, std::uint32_t count,
                             std::int32_t startX, std::int32_t cap = 0x7FFFFFFF);
    // The width of bytes of one run that hold no markers, in the selected slot and style.
    std::int32_t MeasurePlainText(const char* text, std::uint32_t count);
    // Bytes of one run, markers and tabs included.
    std::int32_t MeasureStoryText(const char* text, std::uint32_t count, std::int32_t startX);
    // The width of the marker byte (0 for a byte that is none).
    std::int32_t MarkerWidth(std::uint8_t byte);
    [[nodiscard]] std::int32_t TabStop(std::int32_t x) const;

    [[nodiscard]] ParagraphMetrics MetricsAt(std::uint32_t offset);
    [[nodiscard]] std::int16_t WrapWidth() const { return m_wrapWidth; }
    [[nodiscard]] std::int16_t ViewHeight() const { return m_viewHeight; }
    [[nodiscard]] std::int16_t LineHeight() const { return m_lineHeight; }
    [[nodiscard]] std::int16_t Descent() const { return m_descent; }
    [[nodiscard]] std::int16_t DisplaySize() const { return m_size; }
    [[nodiscard]] std::int16_t FontSlot() const { return m_slot; }
    // A reader of the story's bytes as they are now.
    [[nodiscard]] StoryCharReader MakeReader() const;

    // From the line table: a line event (kinds of StoryLineTable).
    void OnLineEvent(std::uint32_t kind, std::int16_t line, std::int16_t count);
    // How many line events of a kind (its low four bits) arrived, for the checks of how an
    // edit was repaired.
    [[nodiscard]] std::int32_t LineEventCount(std::uint32_t kind) const
    {
        return kind < 16 ? m_eventCounts[kind] : 0;
    }

private:
    void SendBand(std::int16_t top, std::int16_t bottom, std::int16_t code);
    void RebuildLineTops();
    void MeasureSlotTables(std::int16_t slot, const char* face);
    void SetPortFont(const char* face, std::int16_t size, std::uint16_t style);
    [[nodiscard]] std::int16_t SlotOfFont(std::int16_t fontId) const;
    [[nodiscard]] const char* SlotFace(std::int16_t slot) const;
    [[nodiscard]] std::int16_t LastRealLineBottom() const;
    void TrimBelowView();
    void UpdateExtraLine();

    lc::ErrCode m_error = kErrLayoutNotMade;
    Story* m_story = nullptr;
    StoryLineTable* m_lines = nullptr;
    std::int16_t m_wrapWidth;
    std::int16_t m_minWidth;
    std::int16_t m_viewHeight;
    lc::toolbox::Port* m_port;
    lc::toolbox::FontObject m_displayFont;
    std::int16_t m_hShift = 4;
    std::int16_t m_vShift = 4;
    std::uint32_t m_runStart = 0;
    std::uint32_t m_runEnd = 0;
    std::uint16_t m_style = 0;
    const std::uint32_t* m_widths = nullptr;
    std::int16_t m_slot = 0;
    std::int16_t m_fontId = -1;
    std::int16_t m_preferredSlot = 0;
    bool m_fontMade = false;
    std::int16_t m_size = 12;
    std::int16_t m_lineHeight = 0;
    std::int16_t m_descent = 0;
    bool m_tallGlyphs = false;
    char m_storyFace[64] = {};
    StoryDisplaySettings m_settings;
    StoryIconFont* m_icons = nullptr;
    std::vector<std::int16_t> m_tops;   // one more entry than real visible lines
    bool m_extraLine = false;
    std::int16_t m_extraLeft = 0;
    std::int16_t m_extraHeight = 0;
    lc::toolbox::Dependents m_listeners;
    std::int32_t m_eventCounts[16] = {};
    // Double-byte characters measured by the system in the port's font as it is now, so that
    // each is asked once while the font stays.
    std::unordered_map<std::uint16_t, std::int16_t> m_doubleByteWidths;
};

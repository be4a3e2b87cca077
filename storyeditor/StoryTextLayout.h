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
class TextRange;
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
struct PUBCONTEXT;
// The story editor font and size (tenths of a point) of a publication's state record (its
// words at bytes 2220 and 2222): the current publication's state when `pub` is its store,
// else the first record of the store's root list; the defaults above when neither is there.
[[nodiscard]] StoryDisplaySettings ReadStoryDisplaySettings(const PUBCONTEXT& pub);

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
    // paragraph holding `start`, in the display font of the story's publication. Fails with
    // kErrLayoutNotMade.
    StoryTextLayout(std::int16_t wrapWidth, std::int16_t viewHeight, std::int16_t minWidth,
                    TextPos* start, lc::toolbox::Port* port);
    ~StoryTextLayout() override;

    // Lays the story out again from the paragraph holding `start` (a start just after a final
    // paragraph mark moves back one character); the listeners get a reset band, then a
    // repaint of the whole view. kErrLayoutReset when a part cannot be made.
    lc::ErrCode ResetLayout(std::uint32_t start);
    // A new wrap width, view height (-1: kept) and minimum width (-1: kept, or the wrap width
    // when the old one exceeds it). The lines are relaid from the top, the line that was on top
    // kept there; a given position not shown whole is then shown at half the view's height,
    // else the whole view is repainted. kErrLayoutResize when the lines cannot be relaid.
    lc::ErrCode ResizeLayout(std::int16_t wrapWidth, std::int16_t viewHeight,
                             std::int16_t minWidth, const std::uint32_t* show);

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
    // The end x of the line's text, plus its left x when asked (0 for the extra line).
    [[nodiscard]] std::int16_t LineTextEnd(std::int16_t n, bool withLeft) const;
    // Characters of line n, whether a tab follows its last token, and its bytes (contiguous;
    // null for the extra line or when they cannot be read).
    [[nodiscard]] std::uint32_t LineLength(std::int16_t n) const;
    [[nodiscard]] bool LineTabEnd(std::int16_t n) const;
    [[nodiscard]] const char* LineBytes(std::int16_t n);
    // The baseline for a run in the port's current font, its bottom or its top aligned with
    // the display font's.
    [[nodiscard]] std::int16_t BaselineBottomAligned(std::int16_t n);
    [[nodiscard]] std::int16_t BaselineTopAligned(std::int16_t n);
    // The first and the last line meeting the band [top, bottom]; -1 when top > bottom or top
    // lies below the last line (the last line for a bottom below it).
    [[nodiscard]] std::int16_t FirstLineInBand(std::int16_t top, std::int16_t bottom) const;
    [[nodiscard]] std::int16_t LastLineInBand(std::int16_t top, std::int16_t bottom) const;
    [[nodiscard]] std::int16_t ClampToView(std::int16_t y) const;
    // The visible line holding the offset (the story end on the last line it ends); -1.
    [[nodiscard]] std::int16_t LineOfOffset(std::uint32_t offset) const;
    // The same, scrolling one step toward the offset (down when `forward`) when it is not
    // shown, and looking again.
    std::int16_t LineOfOffset(std::uint32_t offset, bool scroll, bool forward);
    // Whether the offset lies on the lines shown (with `wholeLines`, a last line cut by the
    // view's bottom does not count).
    [[nodiscard]] bool IsOffsetShown(std::uint32_t offset, bool wholeLines) const;
    // The visible lines covering [start, end]: an empty range gives the line of its offset, a
    // range ending at a line start leaves that line out, one running past the last line ends
    // on it; both -1 when none.
    void LinesOfOffsets(std::uint32_t start, std::uint32_t end, std::int16_t* first,
                        std::int16_t* last) const;
    void LinesOfRange(TextRange& range, std::int16_t* first, std::int16_t* last) const;
    // The end of the line holding the offset (before a final break); with `next` and the
    // offset there already, the end of the following line, scrolling down to it.
    std::uint32_t LineEndFrom(std::uint32_t offset, bool next);
    // The start of the line holding the offset; with `previous` and the offset there already,
    // the start of the line before, scrolling up to it.
    std::uint32_t LineStartFrom(std::uint32_t offset, bool previous);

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
    // One line up (down) when the offset is not shown (whole, going down), then, when that
    // did not bring it in, shown at half the view's height.
    lc::ErrCode ScrollUpToShow(std::uint32_t offset);
    lc::ErrCode ScrollDownToShow(std::uint32_t offset);
    // Brings [start, end] into view: a start not shown whole is scrolled in, then, when
    // bandTop lies in the view and the range's last line reaches below it, the range's first
    // line goes to the top (bandBottom 0) or its last line to bandBottom, the first line never
    // scrolled out. Any scroll repaints the whole view.
    lc::ErrCode ShowRange(std::uint32_t start, std::uint32_t end, std::int16_t bandTop,
                          std::int16_t bandBottom);
    lc::ErrCode ShowOffset(std::uint32_t offset, std::int16_t bandTop = 0,
                           std::int16_t bandBottom = 0);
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
    lc::ErrCode MakeLineTable(std::uint32_t start);
    [[nodiscard]] std::int16_t LastRealLine() const;
    lc::ErrCode ScrollToShowStart(std::uint32_t start, std::uint32_t end);
    void SendBand(std::int16_t top, std::int16_t bottom, std::int16_t code);
    // The band that changed since the last flush: widened by each line event, sent and
    // emptied by the flush.
    void WidenBand(std::int16_t top, std::int16_t bottom);
    void ClearBand();
    [[nodiscard]] std::int16_t OldTop(std::int16_t n) const;
    void RefreshView();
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
    StoryIconFont* m_icons = nullptr;
    std::vector<std::int16_t> m_tops;   // one more entry than real visible lines
    bool m_extraLine = false;
    std::int16_t m_extraLeft = 0;
    std::int16_t m_extraHeight = 0;
    // The story offset of the bytes MeasureStoryText is given, when known (a link's end marker
    // measures 0 there).
    static constexpr std::uint32_t kNoMeasureBase = 0xFFFFFFFF;
    std::uint32_t m_measureBase = kNoMeasureBase;
    bool m_redrawAll = false;
    bool m_linesMoved = false;     // a line came, went or changed height: all below repaints
    bool m_refreshing = false;
    std::int16_t m_bandTop = 1;    // empty while top > bottom
    std::int16_t m_bandBottom = 0;
    lc::toolbox::Dependents m_listeners;
    std::int32_t m_eventCounts[16] = {};
    // Double-byte characters measured by the system in the port's font as it is now, so that
    // each is asked once while the font stays.
    std::unordered_map<std::uint16_t, std::int16_t> m_doubleByteWidths;
};

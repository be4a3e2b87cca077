/*
 * Lays out a story as rows of pixels for an editor view: it measures text in a screen font, keeps
 * the y position of the shown rows in m_tops and tells listeners which horizontal band to repaint
 * or shift. The line breaks live in a StoryLineTable, whose window of visible lines is widened by
 * FillView and cut by TrimBelowView until it covers the view height. Setup has a fixed order: icon
 * font, display font, line table, then the fill. m_tops and the table's visible lines share one
 * numbering, so code that moves the table's window must bring m_tops up to date before it asks for
 * rows again. An empty row after a final line end exists in m_tops but not in the table, so row
 * queries test for it first. Failures are kept in m_error, and the scrolling and resizing calls
 * then return it at once.
 */
#include "storyeditor/StoryTextLayout.h"

#include "compose/CompositeFonts.h"
#include "compose/FontList.h"
#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"
#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "storyeditor/StoryDisplayFont.h"
#include "storyeditor/StoryLineTable.h"
#include "text/GenStory.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The face name of font `fontId` of the story's publication (an alias followed once); false
// when the list or the record cannot be read.
bool ReadFaceName(Story* story, std::int16_t fontId, char* face)
{
    const PUBCONTEXT& pub = GetStoryPublication(story);
    HSTORELIST list = 0;
    // A negative font id or a publication without a font list ends here, before a list is open, so
    // this path has nothing to close.
    if (fontId < 0 || pub.fontListId <= 0 || FSOpenList(pub.store, pub.fontListId, 0, &list) != lc::kNoErr)
        return false;
    bool found = false;
    // The index is checked against the element count before the lock, and the record is copied
    // out, so the lock is released before a second read begins.
    const auto read = [&](std::int32_t index, FontRecord* out) {
        if (index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(list))
            return false;
        const std::uint8_t* element = FSLockElement(list, index, 0);
        if (!element)
            return false;
        std::memcpy(out, element, sizeof *out);
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        return true;
    };
    FontRecord record{};
    if (read(fontId, &record)) {
        // Both fields are taken out first because the second read writes over the same record. The
        // alias is followed one step: a record reached that way is used even if it has the
        // kFontHasOther flag itself.
        const std::uint16_t flags = record.fontFlags;
        const std::uint16_t other = record.otherIndex;
        found = (flags & kFontHasOther) == 0 || read(other, &record);
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    if (found) {
        // face must have room for a whole faceName field. The last byte is overwritten with zero,
        // since a name that fills the field would otherwise run on without an end.
        std::memcpy(face, record.faceName, sizeof record.faceName);
        face[sizeof record.faceName - 1] = '\0';
    }
    return found;
}

}  // namespace

// Takes the font and size from the current publication when that is the one asked for, and
// otherwise from the first element of the store's root list. When the store or the list cannot be
// read, the result keeps the defaults of StoryDisplaySettings, so callers get no error to handle.
StoryDisplaySettings ReadStoryDisplaySettings(const PUBCONTEXT& pub)
{
    StoryDisplaySettings settings;
    const DocumentState& current = CurrentPub();
    if (pub.store != 0 && current.store == pub.store) {
        settings.fontId = current.settings.prefFontNumber;
        settings.sizeTenths = static_cast<std::int16_t>(current.settings.prefTypeSize);
        return settings;
    }
    HSTORELIST root = 0;
    if (pub.store == 0 || FSRootListId(pub.store) < 0 ||
        FSOpenList(pub.store, FSRootListId(pub.store), 0, &root) != lc::kNoErr)
        return settings;
    // Two fields are copied by offset instead of the whole struct, so an element shorter than
    // DEFAULTSREC is still accepted if it reaches past prefTypeSize.
    constexpr std::size_t kFontAt = offsetof(DEFAULTSREC, prefFontNumber);
    constexpr std::size_t kSizeAt = offsetof(DEFAULTSREC, prefTypeSize);
    if (FSGetListElementCount(root) > 0 && FSGetListElementSize(root) >= kSizeAt + 2) {
        if (const std::uint8_t* record = FSLockElement(root, 0, 0)) {
            std::memcpy(&settings.fontId, record + kFontAt, sizeof settings.fontId);
            std::memcpy(&settings.sizeTenths, record + kSizeAt, sizeof settings.sizeTenths);
            lc::IgnoreCode(FSReleaseElement(root), "read only");
        }
    }
    lc::IgnoreCode(FSCloseList(root), "read only");
    return settings;
}

// The steps depend on one another: the pixel shifts and the icon font come before the display
// font, whose line height takes in the icon glyphs, and the table is made once there is a font to
// measure with. m_error is cleared just before the first fill. Callers learn of a failure from the
// object's construction state, as no exception is thrown here.
StoryTextLayout::StoryTextLayout(std::int16_t wrapWidth, std::int16_t viewHeight,
                                 std::int16_t minWidth, TextPos* start, lc::toolbox::Port* port)
    : m_wrapWidth(wrapWidth), m_minWidth(minWidth), m_viewHeight(viewHeight), m_port(port)
{
    m_story = start && start->log ? start->log->OwningStory() : nullptr;
    if (!m_story || !port || port->dc == 0 || wrapWidth <= 0 || viewHeight <= 0 ||
        minWidth <= 0 || minWidth > wrapWidth) {
        FailConstruction(kErrLayoutNotMade);
        return;
    }
    // m_tops holds one entry more than there are rows: row n covers m_tops[n] to m_tops[n + 1] -
    // 1. The leading 0 must be there even with no rows, because back() is read without a test.
    m_tops.push_back(0);
    m_hShift = lc::toolbox::TwipsShift(port->pixelsPerInchX);
    m_vShift = lc::toolbox::TwipsShift(port->pixelsPerInchY);
    const OpenStoryList* stories = TheOpenStoryList();
    m_icons = EnsureStoryIconFont(port, stories ? stories->Defaults().tabWidth : std::int16_t{1440});
    if (!m_icons || SetDisplayFont() != lc::kNoErr) {
        FailConstruction(kErrLayoutNotMade);
        return;
    }
    if (MakeLineTable(TextPosOffset(start)) != lc::kNoErr) {
        FailConstruction(kErrLayoutNotMade);
        return;
    }
    m_error = lc::kNoErr;
    if (FillView() != lc::kNoErr) {
        m_error = kErrLayoutNotMade;
        FailConstruction(kErrLayoutNotMade);
    }
}

StoryTextLayout::~StoryTextLayout()
{
    delete m_lines;
}

// Makes the table for the paragraph around `start`, which may lie beyond the story end. On failure
// m_lines is left null, which OnLineEvent tests for.
lc::ErrCode StoryTextLayout::MakeLineTable(std::uint32_t start)
{
    const std::uint32_t length = m_story->Length();
    start = std::min(start, length);
    StoryCharReader text = MakeReader();
    // The position after a final paragraph mark has no line in the table, so the last real
    // paragraph is taken. With a length of 10 and a 13 at offset 9, a start of 10 becomes 9.
    if (length > 0 && start >= length && text.Byte(length - 1) == 13)
        start = length - 1;
    TextPos at;
    InitTextPos(&at, m_story, 0);
    SetTextPosOffset(&at, start);
    m_lines = new StoryLineTable(&at, this);
    ReleaseTextPos(&at);
    // The constructor reports failure through the object's state, so a half-made table has to be
    // deleted here.
    if (!lc::toolbox::IsObjectConstructed(m_lines)) {
        delete m_lines;
        m_lines = nullptr;
        return lc::Fail(kErrLayoutNotMade);
    }
    return lc::kNoErr;
}

// Throws the table away and builds font, table and rows again from the paragraph at `start`.
// Listeners hear kBandReset first and then a repaint of the whole view. After a failure m_error
// stays set, which matters because m_lines may be null by then.
lc::ErrCode StoryTextLayout::ResetLayout(std::uint32_t start)
{
    if (m_error != lc::kNoErr)
        return m_error;
    delete m_lines;
    m_lines = nullptr;
    m_tops.assign(1, 0);
    m_extraLine = false;
    // An empty run makes the next SelectRunAt look up its type spec again, rather than keep a font
    // choice made before the reset.
    m_runStart = m_runEnd = 0;
    m_error = kErrLayoutNotMade;   // no line events while the parts are made
    if (SetDisplayFont() != lc::kNoErr || MakeLineTable(start) != lc::kNoErr)
        return m_error = kErrLayoutReset;
    m_error = lc::kNoErr;
    if (FillView() != lc::kNoErr)
        return m_error = kErrLayoutReset;
    ClearBand();
    SendBand(0, 0, kBandReset);
    SendBand(0, static_cast<std::int16_t>(m_viewHeight - 1), kBandRepaint);
    return m_error;
}

// A view height or minimum width of -1 keeps the present value, while the wrap width must be
// given. Bad arguments are refused before a field is changed and without setting m_error, so the
// layout goes on working. If `show` is given and its line is not wholly in view after the change,
// the view moves to it.
lc::ErrCode StoryTextLayout::ResizeLayout(std::int16_t wrapWidth, std::int16_t viewHeight,
                                          std::int16_t minWidth, const std::uint32_t* show)
{
    if (m_error != lc::kNoErr)
        return m_error;
    if (wrapWidth <= 0 || viewHeight == 0 || viewHeight < -1 || minWidth == 0 || minWidth < -1)
        return lc::Fail(kErrLayoutResize);
    m_wrapWidth = wrapWidth;
    if (viewHeight != -1)
        m_viewHeight = viewHeight;
    if (minWidth != -1)
        m_minWidth = std::min(minWidth, wrapWidth);
    else if (m_minWidth > wrapWidth)
        m_minWidth = wrapWidth;
    // While the story's layout is locked the new sizes are stored but the lines are not broken
    // again.
    if (!m_story->Ref() || !m_story->Ref()->IsStoryLayoutLocked()) {
        const bool anyLine = m_lines->VisibleCount() > 0;
        // The old top is kept as a text offset, because row numbers mean nothing once the lines
        // are broken anew. If the old top was 120 and the new rows are 100 to 115 and 115 to 130,
        // one step down puts the row holding 120 on top.
        const std::uint32_t top = anyLine ? LineStartOffset(0) : 0;
        if (m_lines->RelayoutFromTop() != lc::kNoErr)
            return m_error = kErrLayoutResize;
        m_redrawAll = true;
        if (FillView() != lc::kNoErr)
            return m_error = kErrLayoutResize;
        // Down a line at a time until the line that was on top is on top again.
        while (anyLine && m_lines->VisibleCount() > 1 && m_lines->VisibleLineEnd(0) <= top) {
            const std::uint32_t before = LineStartOffset(0);
            if (ScrollLinesDown(1, false) != lc::kNoErr)
                return m_error;
            // An unchanged top offset means that the scroll made no progress; without this test
            // the loop would not end.
            if (LineStartOffset(0) == before)
                break;
        }
        TrimBelowView();
    }
    ClearBand();
    if (show && !IsOffsetShown(*show, true))
        return ShowOffset(*show, 0, static_cast<std::int16_t>(m_viewHeight / 2));
    SendBand(0, static_cast<std::int16_t>(m_viewHeight - 1), kBandRepaint);
    return m_error;
}

StoryCharReader StoryTextLayout::MakeReader() const
{
    return StoryCharReader(m_story->TextBuffer());
}

// Signed values travel as 16-bit words, so a listener has to turn them back into signed ones. The
// code is either a kBand constant or a pixel distance to shift the band by: -16 is sent as 0xFFF0.
void StoryTextLayout::SendBand(std::int16_t top, std::int16_t bottom, std::int16_t code)
{
    m_listeners.Broadcast({static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(bottom),
                           static_cast<std::uint16_t>(code)});
}

// ---- the display font ----------------------------------------------------------------------

std::int16_t StoryTextLayout::SlotOfFont(std::int16_t fontId) const
{
    // A negative id is what SelectRunAt passes when a run has no readable type spec; such text is
    // treated as Roman.
    if (fontId < 0)
        return kSlotRoman;
    const std::int16_t script = lc::GetFontCodePage(fontId);
    if (script == lc::kScriptRoman)
        return kSlotRoman;
    return script == lc::GetCurCodePage() ? kSlotDoubleByte : kSlotOtherDoubleByte;
}

const char* StoryTextLayout::SlotFace(std::int16_t slot) const
{
    return slot == m_preferredSlot ? m_storyFace : DisplayFaceName(slot == kSlotRoman ? 0 : 1);
}

// The double-byte widths belong to the font now in the port, so a change of face, size or style
// empties them. Font changes must go through here, or MeasurePlainText would add up widths of
// another font.
void StoryTextLayout::SetPortFont(const char* face, std::int16_t size, std::uint16_t style)
{
    const auto bits = static_cast<std::uint16_t>(style & kStyleTableBits);
    if (std::strncmp(face, m_displayFont.Face(), LF_FACESIZE - 1) != 0 ||
        size != m_displayFont.Size() || bits != m_displayFont.Style())
        m_doubleByteWidths.clear();
    m_displayFont.SetFont(face, size, bits);
    static_cast<void>(lc::toolbox::SelectPortFont(m_port, &m_displayFont));
}

// Fills the four width tables of a slot, one for each value of the two lowest style bits. It
// leaves the port in whatever font it measured last, so SetDisplayFont selects the story font
// again afterwards.
void StoryTextLayout::MeasureSlotTables(std::int16_t slot, const char* face)
{
    DisplayFontSlot* tables = GetDisplayFontSlot(slot);
    // The font goes into the port before the metrics are read, because GetTextMetricsA describes
    // the font selected there.
    SetPortFont(face, m_size, 0);
    TEXTMETRICA metrics{};
    static_cast<void>(GetTextMetricsA(m_port->dc, &metrics));
    const std::int16_t kind = lc::GetCurCodePage();
    // In Windows metrics a set TMPF_FIXED_PITCH bit means variable pitch, in spite of its name.
    // The rule therefore applies to proportional fonts of character set 0 under the three listed
    // code page kinds.
    const bool extentRule = metrics.tmCharSet == 0 &&
                            (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 &&
                            (kind == 2 || kind == 3 || kind == 25);
    if (!tables || tables->SlotMatches(face, m_size))
        return;
    for (std::uint16_t style = 0; style < 4; ++style) {
        std::uint32_t* table = tables->WritableTable(style);
        if (!table)
            return;
        SetPortFont(face, m_size, style);
        int widths[256] = {};
        static_cast<void>(GetCharWidthA(m_port->dc, 0, 255, widths));
        // Negative widths become 0. The measuring code adds the low 16 bits of an entry, and a
        // negative number would come out there as a huge width.
        for (int c = 0; c < 256; ++c)
            table[c] = static_cast<std::uint32_t>(std::max(widths[c], 0));
        if (slot == kSlotDoubleByte) {
            // One double-byte character's width: the full-width space where the script has it.
            int cell = 0;
            if (kind == lc::kScriptJapanese && GetCharWidthA(m_port->dc, 0x889F, 0x889F, &cell))
                table[kDbcsCellEntry] = static_cast<std::uint32_t>(cell);
            else if ((kind == 2 || kind == 3 || kind == 25) &&
                     GetCharWidthA(m_port->dc, 0xA1A1, 0xA1A1, &cell))
                table[kDbcsCellEntry] = static_cast<std::uint32_t>(cell);
        }
        if (extentRule) {
            bool same = true;
            for (int c = 130; c <= 254 && same; ++c)
                same = table[c] == table[129];
            // Equal widths from 129 to 254 are not taken at face value in a proportional font, so
            // the characters are measured again one by one. The copies into the low codes below
            // come after this, so that they pick up the new widths.
            if (same) {
                TEXTMETRICA styled{};
                static_cast<void>(GetTextMetricsA(m_port->dc, &styled));
                for (int c = 0; c < 256; ++c) {
                    const char one = static_cast<char>(c);
                    SIZE extent{};
                    static_cast<void>(GetTextExtentPoint32A(m_port->dc, &one, 1, &extent));
                    // A zero extent is replaced by the average width. The overhang that Windows
                    // adds to a string for a synthesised style is taken off: an extent of 9 with
                    // an overhang of 1 gives 8.
                    const LONG w = extent.cx != 0 ? extent.cx : styled.tmAveCharWidth;
                    table[c] = static_cast<std::uint32_t>(std::max<LONG>(w - styled.tmOverhang, 0));
                }
            }
            // The story codes that stand for the typographic characters.
            table[4] = table[149];
            table[5] = table[150];
            table[6] = table[151];
            table[10] = table[147];
            table[11] = table[148];
        }
    }
    // The slot is marked as measured last. If a table could not be had, the early return leaves
    // the mark unset and the next call measures again.
    tables->SetSlotFace(face, m_size);
}

// Settles everything that depends on the publication's font setting: face, size, slot, width
// tables, line height and descent. It needs m_icons and the port, and it does not lay lines out
// again; callers do that themselves.
lc::ErrCode StoryTextLayout::SetDisplayFont()
{
    const StoryDisplaySettings settings = ReadStoryDisplaySettings(GetStoryPublication(m_story));
    m_fontId = settings.fontId;
    // A composite font shows in its main component's face.
    if (m_fontId >= 0 && IsCompositeFont(m_fontId))
        m_fontId = GetMainComponent(m_fontId);
    // The setting is in tenths and the fraction is dropped, so 125 gives 12, before the limits are
    // applied.
    m_size = std::clamp<std::int16_t>(static_cast<std::int16_t>(settings.sizeTenths / 10),
                                      kMinDisplaySize, kMaxDisplaySize);
    m_preferredSlot = SlotOfFont(m_fontId);
    m_slot = m_preferredSlot;
    // A font the list does not know (or no list) shows in the slot's default face.
    if (!ReadFaceName(m_story, m_fontId, m_storyFace)) {
        // strncpy writes no terminator when the name fills the buffer, hence the zero stored after
        // it.
        std::strncpy(m_storyFace, DisplayFaceName(m_preferredSlot == kSlotRoman ? 0 : 1),
                     sizeof m_storyFace - 1);
        m_storyFace[sizeof m_storyFace - 1] = '\0';
    }
    for (std::int16_t slot = 0; slot < kDisplaySlotCount; ++slot)
        MeasureSlotTables(slot, slot == m_preferredSlot ? m_storyFace : DisplayFaceName(slot));
    // Measuring the slots has put other fonts into the port. The story font must be back before
    // the metrics for the line height are read.
    SetPortFont(m_storyFace, m_size, 0);
    m_style = 0;
    // The slot for other double-byte scripts has no tables of its own here and borrows those of
    // the double-byte slot.
    DisplayFontSlot* tables = GetDisplayFontSlot(m_slot == kSlotOtherDoubleByte ? kSlotDoubleByte : m_slot);
    m_widths = tables ? tables->Table(0) : nullptr;
    m_fontMade = true;
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(m_port->dc, &metrics))
        return lc::Fail(kErrLayoutNotMade);
    // A line is a fifth higher than the font, rounded down: a height of 16 gives 19.
    m_lineHeight = static_cast<std::int16_t>(metrics.tmHeight * 120 / 100);
    m_descent = static_cast<std::int16_t>(metrics.tmDescent);
    if (lc::GetCurCodePage() == lc::kScriptKorean && m_descent == 2)
        m_descent = 3;
    // The row must also hold the icon glyphs. With a font height of 12 the line height is 14; with
    // a descent of 2 that leaves 12 above the baseline, so glyphs rising 14 raise the line height
    // to 16. The descent is widened after this, so the test uses the font's own value.
    const std::int16_t glyphs = static_cast<std::int16_t>(m_icons->glyphHeight - m_icons->glyphDepth);
    if (m_lineHeight - m_descent < glyphs)
        m_lineHeight = static_cast<std::int16_t>(m_descent + glyphs);
    m_descent = std::max(m_descent, m_icons->glyphDepth);
    m_tallGlyphs = metrics.tmHeight - m_descent < glyphs;
    m_runStart = m_runEnd = 0;
    return lc::kNoErr;
}

// Makes a run's slot and style current. With `force` the font goes into the port at once, as
// drawing needs; otherwise a width table is enough and m_fontMade is cleared, which tells
// MeasurePlainText to select the font if it has to ask the system.
void StoryTextLayout::SelectRunFont(const lc::TypeSpec& spec, std::uint32_t start,
                                    std::uint32_t end, bool force)
{
    const std::int16_t font = spec.font;
    const std::uint16_t style = spec.styleBits;
    const std::int16_t slot = SlotOfFont(font);
    const bool setFace = slot != m_slot || slot == kSlotOtherDoubleByte;
    m_slot = slot;
    if (style != m_style || setFace || (force && !m_fontMade)) {
        m_style = style;
        DisplayFontSlot* tables = GetDisplayFontSlot(slot == kSlotOtherDoubleByte ? kSlotDoubleByte : slot);
        m_widths = tables ? tables->Table(style) : nullptr;
        // Without a width table all measuring goes to the system, so the font is selected now even
        // if it was not forced.
        if (force || !m_widths) {
            const auto size = static_cast<std::int16_t>(
                m_size - ((style & kStyleSmallerBits) != 0 ? 2 : 0));
            SetPortFont(SlotFace(slot), size, style);
            m_fontMade = true;
        } else {
            m_fontMade = false;
        }
    }
    // The run's bounds are kept so that SelectRunAt can return at once for later offsets in the
    // same run.
    m_runStart = start;
    m_runEnd = end;
}

// Finds the run holding an offset and selects its font for measuring. If the lookup fails, the
// text counts as a run of one byte in the Roman slot with no style, and the next offset is looked
// up afresh.
void StoryTextLayout::SelectRunAt(std::uint32_t offset)
{
    if (offset >= m_runStart && offset < m_runEnd)
        return;
    lc::TypeSpec spec{};
    spec.font = -1;
    std::int32_t index = 0;
    std::uint32_t inRun = 0;
    std::uint32_t length = 0;
    StoryTextBuffer* buffer = m_story->TextBuffer();
    std::uint32_t start = offset;
    std::uint32_t end = offset + 1;
    if (buffer && buffer->RunIndexAt(kSpecType, offset, 1, &index, &inRun, &length,
                                     reinterpret_cast<std::uint8_t*>(&spec), sizeof spec) ==
                      lc::kNoErr &&
        inRun <= offset) {
        // inRun is how far the offset lies inside its run: offset 20 with inRun 5 and length 12
        // gives the run 15 to 27. The end is kept beyond the offset, so the stored run holds it
        // even if the length is too small.
        start = offset - inRun;
        end = std::max(start + length, offset + 1);
    }
    SelectRunFont(spec, start, end, false);
}

// Measures bytes that contain no markers or tabs, in the current slot and style. Without a table
// the system measures the whole string; in the double-byte slot character pairs are measured and
// remembered; otherwise table entries are added up.
std::int32_t StoryTextLayout::MeasurePlainText(const char* text, std::uint32_t count)
{
    if (count == 0)
        return 0;
    // The system measures in the display font of the current slot and style, set first.
    const auto systemWidth = [&](const char* bytes, std::uint32_t n) {
        // The font is put into the port only when the system is really asked, which saves a
        // selection for runs that the tables can measure.
        if (!m_fontMade) {
            const auto size = static_cast<std::int16_t>(
                m_size - ((m_style & kStyleSmallerBits) != 0 ? 2 : 0));
            SetPortFont(SlotFace(m_slot), size, m_style);
            m_fontMade = true;
        }
        SIZE extent{};
        static_cast<void>(GetTextExtentPoint32A(m_port->dc, bytes, static_cast<int>(n), &extent));
        return static_cast<std::int32_t>(extent.cx);
    };
    if (!m_widths)
        return systemWidth(text, count);
    std::int32_t width = 0;
    if (m_slot == kSlotDoubleByte) {
        const std::int16_t script = lc::GetCurCodePage();
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            // A lead byte at the very end of the span has no second byte to join and is measured
            // as a single byte.
            if (i + 1 < count && lc::IsLeadByteOfScript(script, byte)) {
                const auto code = static_cast<std::uint16_t>(
                    byte << 8 | static_cast<std::uint8_t>(text[i + 1]));
                // The remembered widths are used only while the port holds the current font.
                // Otherwise they may belong to the style selected before.
                const auto known = m_fontMade ? m_doubleByteWidths.find(code) : m_doubleByteWidths.end();
                if (known != m_doubleByteWidths.end()) {
                    width += known->second;
                } else {
                    // The width is taken before the map is written, since selecting the font may
                    // empty the map; an entry stored earlier would be lost.
                    const std::int32_t w = systemWidth(text + i, 2);   // may set the font
                    m_doubleByteWidths[code] = static_cast<std::int16_t>(w);
                    width += w;
                }
                ++i;
            } else {
                width += static_cast<std::int32_t>(m_widths[byte] & 0xFFFF);
            }
        }
        return width;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        width += static_cast<std::int32_t>(m_widths[static_cast<std::uint8_t>(text[i])] & 0xFFFF);
    return width;
}

// Gives a marker's width in one of three ways: nothing for a byte without a marker index, the icon
// glyph's width up to kMarkerLastGlyph, and beyond that the width of a substitute character in the
// current font.
std::int32_t StoryTextLayout::MarkerWidth(std::uint8_t byte)
{
    const std::int16_t index = MarkerIndex(byte);
    if (index == kMarkerNone)
        return 0;
    if (index <= kMarkerLastGlyph)
        return m_icons->glyphWidths[index];
    const auto substitute = static_cast<char>(MarkerSubstitute(index));
    return MeasurePlainText(&substitute, 1);
}

std::int32_t StoryTextLayout::TabStop(std::int32_t x) const
{
    return m_icons->TabStop(x);
}

// Cuts the text at its markers and measures the plain stretches between them in one go. The result
// counts from startX, which must be the true x of the first byte, because a tab's width depends on
// where it begins.
std::int32_t StoryTextLayout::MeasureStoryText(const char* text, std::uint32_t count,
                                               std::int32_t startX)
{
    std::int32_t width = 0;
    std::uint32_t at = 0;
    while (at < count) {
        const std::uint32_t marker = FindMarker(text, at, count - at);
        if (marker > at)
            width += MeasurePlainText(text + at, marker - at);
        if (marker >= count)
            break;
        const auto byte = static_cast<std::uint8_t>(text[marker]);
        // A tab sets the width instead of adding to it. With startX 10, 25 measured so far and the
        // next stop after 35 at 48, the width becomes 38.
        if (byte == 9)
            width = TabStop(startX + width) - startX;
        else if (byte != kMarkerChar || m_measureBase == kNoMeasureBase ||
                 !IsLinkMarkerAt(m_story->Storage(), static_cast<std::int32_t>(m_measureBase + marker)))
            width += MarkerWidth(byte);   // the marker ending a link's source measures 0
        at = marker + 1;
    }
    return width;
}

// Measures story text across runs and storage blocks, starting at x position startX. It stops soon
// after the width passes `cap`, so a result above the cap says that the text does not fit, not how
// wide it is. A block that cannot be read ends the sum early.
std::int32_t StoryTextLayout::MeasureSpan(StoryCharReader& text, std::uint32_t offset,
                                          std::uint32_t count, std::int32_t startX,
                                          std::int32_t cap)
{
    // Pieces of at most this many bytes, so that a long word stops soon after the cap.
    constexpr std::uint32_t kPiece = 64;
    const std::uint32_t end = std::min(offset + count, text.Length());
    std::int32_t width = 0;
    std::uint32_t at = offset;
    while (at < end && width <= cap) {
        SelectRunAt(at);
        std::uint32_t block = 0;
        const char* bytes = text.BlockAt(at, &block);
        if (!bytes || block == 0)
            break;
        // A piece may not cross a run, where the font changes, or a block, where the bytes stop
        // being contiguous. SelectRunAt has to come first, as it sets m_runEnd.
        std::uint32_t n = std::min({end - at, block, m_runEnd > at ? m_runEnd - at : end - at});
        if (n > kPiece) {
            // Cut on a character boundary.
            std::uint32_t cut = 0;
            // A two-byte character starting at position 63 carries the cut to 65, so a piece can
            // be slightly longer than kPiece.
            while (cut < kPiece)
                cut += text.CharLength(at + cut);
            n = std::min(n, cut);
        }
        // The base turns positions in `bytes` into story offsets for the link marker test. It is
        // set for this one call and then cleared, so that text from elsewhere is not checked
        // against the story.
        m_measureBase = at;
        width += MeasureStoryText(bytes, n, startX + width);
        m_measureBase = kNoMeasureBase;
        at += n;
    }
    return width;
}

// Reads the indents and spacing of the paragraph at `offset` and converts them from twips to
// pixels by shifting. Both left indents count from the column's edge, so the first line's indent
// is not added to the left indent.
StoryTextLayout::ParagraphMetrics StoryTextLayout::MetricsAt(std::uint32_t offset)
{
    TextPos pos;
    InitTextPos(&pos, m_story, 0);
    SetTextPosOffset(&pos, offset);
    ParaScanner scanner(&pos);
    ReleaseTextPos(&pos);
    std::int16_t left = 0, first = 0, right = 0, before = 80, after = 80;
    lc::IgnoreCode(scanner.ParaIndentsAt(&left, &first, &right), "a paragraph without a record has no indents");
    lc::IgnoreCode(scanner.ParaSpaceAt(&before, &after, true), "80 and 80 without a record");
    ParagraphMetrics m{};
    std::int32_t l = left >> m_hShift;
    std::int32_t f = first >> m_hShift;
    std::int32_t r = right >> m_hShift;
    m.spaceBefore = static_cast<std::int16_t>(before >> m_vShift);
    m.spaceAfter = static_cast<std::int16_t>(after >> m_vShift);
    std::int32_t firstWidth = m_wrapWidth - f - r;
    std::int32_t otherWidth = m_wrapWidth - l - r;
    const std::int32_t smaller = std::min(firstWidth, otherWidth);
    if (smaller < m_minWidth) {
        // The right indent gives way first, then both left indents.
        const std::int32_t shortfall = m_minWidth - smaller;
        r -= shortfall;
        firstWidth += shortfall;
        otherWidth += shortfall;
        if (r < 0) {
            f += r;
            l += r;
            if (f < 0) {
                f = 0;
                firstWidth = m_wrapWidth;
            }
            if (l < 0) {
                l = 0;
                otherWidth = m_wrapWidth;
            }
        }
    }
    m.firstIndent = static_cast<std::int16_t>(f);
    m.leftIndent = static_cast<std::int16_t>(l);
    // Even when the minimum cannot be met a width of at least 1 is handed out, so that no caller
    // sees zero or a negative width.
    m.firstWidth = static_cast<std::int16_t>(std::max<std::int32_t>(firstWidth, 1));
    m.otherWidth = static_cast<std::int16_t>(std::max<std::int32_t>(otherWidth, 1));
    return m;
}

// ---- lines and their tops ------------------------------------------------------------------

std::int16_t StoryTextLayout::VisibleLineCount() const
{
    // Counts the rows in m_tops, including the extra row. While a line event is handled this is
    // still the number from before the change, whereas m_lines->VisibleCount() may already be the
    // new one.
    return static_cast<std::int16_t>(static_cast<std::int16_t>(m_tops.size()) - 1);
}

std::int16_t StoryTextLayout::LineTop(std::int16_t n) const
{
    return n >= 0 && n < static_cast<std::int16_t>(m_tops.size()) ? m_tops[n] : 0;
}

std::int16_t StoryTextLayout::LineBottom(std::int16_t n) const
{
    // The bottom is the last pixel row inside the line, not the first one below it. A row number
    // out of range gives -1.
    return static_cast<std::int16_t>(LineTop(static_cast<std::int16_t>(n + 1)) - 1);
}

std::int16_t StoryTextLayout::LineStartX(std::int16_t n) const
{
    // The table has no record for the extra row, so this test must come before the table is asked;
    // the other row queries do the same.
    if (m_extraLine && n == VisibleLineCount() - 1)
        return m_extraLeft;
    return m_lines->VisibleRecord(n).left;
}

std::int16_t StoryTextLayout::LineBaseline(std::int16_t n) const
{
    if (m_extraLine && n == VisibleLineCount() - 1)
        return static_cast<std::int16_t>(LineBottom(n) - (m_descent + (m_extraHeight - m_lineHeight)));
    return static_cast<std::int16_t>(LineBottom(n) - m_lines->VisibleRecord(n).depth);
}

std::uint32_t StoryTextLayout::LineStartOffset(std::int16_t n) const
{
    // The extra row holds no text: it starts and ends at the story's length.
    if (m_extraLine && n == VisibleLineCount() - 1)
        return m_story->Length();
    return m_lines->VisibleLineStart(n);
}

std::uint32_t StoryTextLayout::LineEndOffset(std::int16_t n) const
{
    if (m_extraLine && n == VisibleLineCount() - 1)
        return m_story->Length();
    return m_lines->VisibleLineEnd(n);
}

std::int16_t StoryTextLayout::LineAtY(std::int16_t y) const
{
    // A y above the view gives row 0 and one below the last row gives the last row, so a result of
    // -1 means that there are no rows at all.
    const std::int16_t count = VisibleLineCount();
    for (std::int16_t n = 0; n < count; ++n)
        if (y < m_tops[n + 1])
            return n;
    return static_cast<std::int16_t>(count - 1);
}

std::int16_t StoryTextLayout::LastRealLine() const
{
    return static_cast<std::int16_t>(m_lines->VisibleCount() - 1);
}

std::int16_t StoryTextLayout::LineTextEnd(std::int16_t n, bool withLeft) const
{
    if ((m_extraLine && n == VisibleLineCount() - 1) || n < 0 || n > LastRealLine())
        return 0;
    const StoryLineTable::LineRecord record = m_lines->VisibleRecord(n);
    // Bit 15 is a flag for a following tab and must be masked off before endX is used as a
    // distance: 0x8064 stands for 100.
    const auto end = static_cast<std::int16_t>(record.endX & ~StoryLineTable::kEndsAtTab);
    return static_cast<std::int16_t>(withLeft ? end + record.left : end);
}

std::uint32_t StoryTextLayout::LineLength(std::int16_t n) const
{
    if (n < 0 || n > LastRealLine())
        return 0;
    const std::uint32_t start = m_lines->VisibleLineStart(n);
    const std::uint32_t end = m_lines->VisibleLineEnd(n);
    // The offsets are unsigned, so without the comparison a line whose end is not after its start
    // would get an enormous length.
    return end > start ? end - start : 0;
}

bool StoryTextLayout::LineTabEnd(std::int16_t n) const
{
    return n >= 0 && n <= LastRealLine() &&
           (m_lines->VisibleRecord(n).endX & StoryLineTable::kEndsAtTab) != 0;
}

const char* StoryTextLayout::LineBytes(std::int16_t n)
{
    return n >= 0 && n <= LastRealLine() ? m_lines->LineText(n) : nullptr;
}

// Uses the metrics of the font now in the port, so the text's font has to be selected first. The
// baseline moves down by the difference in descent: with m_descent 5 and a font descent of 3 it
// lies 2 pixels lower, and the bottoms meet.
std::int16_t StoryTextLayout::BaselineBottomAligned(std::int16_t n)
{
    TEXTMETRICA metrics{};
    static_cast<void>(GetTextMetricsA(m_port->dc, &metrics));
    return static_cast<std::int16_t>(LineBaseline(n) + m_descent - metrics.tmDescent);
}

// Lines the tops up instead. For a baseline at 100, a line height of 20 and a descent of 5, the
// line's top is at 85; a font with an ascent of 9 gets its baseline at 94.
std::int16_t StoryTextLayout::BaselineTopAligned(std::int16_t n)
{
    TEXTMETRICA metrics{};
    static_cast<void>(GetTextMetricsA(m_port->dc, &metrics));
    return static_cast<std::int16_t>(LineBaseline(n) + metrics.tmAscent + m_descent - m_lineHeight);
}

// Gives -1 for an empty band, for a view without rows and for a band that begins below the last
// row. LastLineInBand relies on this test before it lets LineAtY clamp the lower edge.
std::int16_t StoryTextLayout::FirstLineInBand(std::int16_t top, std::int16_t bottom) const
{
    const std::int16_t count = VisibleLineCount();
    if (top > bottom || count == 0 || top >= m_tops[count])
        return -1;
    for (std::int16_t n = 0; n < count; ++n)
        if (top < m_tops[n + 1])
            return n;
    return -1;
}

std::int16_t StoryTextLayout::LastLineInBand(std::int16_t top, std::int16_t bottom) const
{
    if (FirstLineInBand(top, bottom) < 0)
        return -1;
    return LineAtY(bottom);
}

std::int16_t StoryTextLayout::ClampToView(std::int16_t y) const
{
    return y >= m_viewHeight ? static_cast<std::int16_t>(m_viewHeight - 1) : y;
}

// With wholeLines, rows cut off by the view's lower edge do not count: in a view 100 high a row
// whose bottom is 99 counts and one at 104 does not.
bool StoryTextLayout::IsOffsetShown(std::uint32_t offset, bool wholeLines) const
{
    std::int16_t last = static_cast<std::int16_t>(VisibleLineCount() - 1);
    if (wholeLines)
        while (last >= 0 && LineBottom(last) >= m_viewHeight)
            --last;
    if (last < 0 || offset < LineStartOffset(0))
        return false;
    const std::uint32_t length = m_story->Length();
    if (m_extraLine && last == VisibleLineCount() - 1)
        return offset <= length;   // the extra line holds the story end
    const std::uint32_t end = LineEndOffset(last);
    if (offset < end)
        return true;
    // A line's end offset belongs to the next row, except at the story end when no extra row takes
    // it.
    return offset == length && end == length && !m_extraLine;
}

std::int16_t StoryTextLayout::LineOfOffset(std::uint32_t offset, bool scroll, bool forward)
{
    std::int16_t line = LineOfOffset(offset);
    if (line >= 0 || !scroll)
        return line;
    // Scrolling renumbers the rows, so row numbers that the caller got before this call may no
    // longer hold.
    static_cast<void>(forward ? ScrollDownToShow(offset) : ScrollUpToShow(offset));
    return LineOfOffset(offset);
}

void StoryTextLayout::LinesOfOffsets(std::uint32_t start, std::uint32_t end, std::int16_t* first,
                                     std::int16_t* last) const
{
    *first = *last = -1;
    if (end < start || VisibleLineCount() == 0)
        return;
    const std::uint32_t top = LineStartOffset(0);
    std::int16_t from = LineOfOffset(start);
    if (start == end) {
        *first = *last = from;
        return;
    }
    if (from < 0) {
        // Here the start is not shown. The range still counts if it begins above the view and
        // reaches into it, and it then starts at row 0.
        if (start >= top || end <= top)
            return;   // wholly above or below the lines shown
        from = 0;
    }
    // A range ending at a line start leaves that line out.
    std::int16_t to = LineOfOffset(end - 1);
    if (to < 0)
        to = std::max<std::int16_t>(LastRealLine(), 0);
    if (to < from)
        to = from;
    *first = from;
    *last = to;
}

void StoryTextLayout::LinesOfRange(TextRange& range, std::int16_t* first, std::int16_t* last) const
{
    LinesOfOffsets(TextPosOffset(range.Start()), TextPosOffset(range.End()), first, last);
}

// Finds the end of the line holding `offset`, in front of its line end character. With `next`, an
// offset that is already there moves on to the end of the following line, scrolling when that line
// is not wholly in view.
std::uint32_t StoryTextLayout::LineEndFrom(std::uint32_t offset, bool next)
{
    const auto endOf = [&](std::int16_t line) {
        const std::uint32_t start = LineStartOffset(line);
        std::uint32_t end = LineEndOffset(line);
        StoryCharReader text = MakeReader();
        if (end > start && (text.Flags(text.Byte(end - 1)) & kCharClassLineEnd) != 0)
            --end;
        return end;
    };
    std::int16_t line = LineOfOffset(offset, true, true);
    if (line < 0)
        return offset;
    const std::uint32_t end = endOf(line);
    if (!next || offset != end || LineStartOffset(line) == m_story->Length())
        return end;
    // The next line is remembered by its offset, because the scroll below gives the rows new
    // numbers.
    const std::uint32_t following = LineEndOffset(line);
    if (line + 1 >= VisibleLineCount() || LineBottom(static_cast<std::int16_t>(line + 1)) >= m_viewHeight)
        static_cast<void>(ScrollLinesDown(1, true));
    line = LineOfOffset(following);
    return line >= 0 ? endOf(line) : end;
}

// Finds the start of the line holding `offset`; with `previous`, an offset already at the start
// moves to the line above.
std::uint32_t StoryTextLayout::LineStartFrom(std::uint32_t offset, bool previous)
{
    std::int16_t line = LineOfOffset(offset, true, false);
    if (line < 0)
        return offset;
    const std::uint32_t start = LineStartOffset(line);
    if (!previous || offset != start || start == 0)
        return start;
    // Row 0 has no row above it to ask, so a line is scrolled in first. If `start` is still on row
    // 0 after that, or is not found, it is returned unchanged.
    if (line == 0) {
        static_cast<void>(ScrollLinesUp(1, true));
        line = LineOfOffset(start);
        if (line <= 0)
            return start;
    }
    return LineStartOffset(static_cast<std::int16_t>(line - 1));
}

std::int16_t StoryTextLayout::LineOfOffset(std::uint32_t offset) const
{
    const std::int16_t line = m_lines->FindVisibleLine(offset);
    if (line >= 0)
        return line;
    // Lines do not contain their end offset, so the story end needs its own answer: the extra row
    // if there is one, else the last table line when the table has reached the end. Elsewhere -1
    // means not shown.
    if (offset >= m_story->Length()) {
        if (m_extraLine)
            return static_cast<std::int16_t>(VisibleLineCount() - 1);
        if (m_lines->VisibleCount() > 0 && m_lines->AtStoryEnd())
            return static_cast<std::int16_t>(m_lines->VisibleCount() - 1);
    }
    return -1;
}

std::int16_t StoryTextLayout::LastRealLineBottom() const
{
    // The table's count is the index here, so m_tops must match the table. The value is the first
    // pixel row below the last table line, without the extra row.
    return m_tops[m_lines->VisibleCount()];
}

// Adds up the lines' heights from 0: heights of 20, 20 and 28 give tops of 0, 20, 40 and 68. The
// extra row is lost in this, so UpdateExtraLine has to follow where it is wanted.
void StoryTextLayout::RebuildLineTops()
{
    const std::int16_t count = m_lines->VisibleCount();
    m_tops.assign(1, 0);
    for (std::int16_t n = 0; n < count; ++n)
        m_tops.push_back(static_cast<std::int16_t>(m_tops.back() + m_lines->VisibleRecord(n).height));
    m_extraLine = false;
}

void StoryTextLayout::UpdateExtraLine()
{
    // An empty last line after a final paragraph mark or line break, below the table's lines.
    if (m_extraLine || !m_lines->AtStoryEnd() || LastRealLineBottom() >= m_viewHeight)
        return;
    const std::uint32_t length = m_story->Length();
    StoryCharReader text = MakeReader();
    // An empty story counts as ending in a paragraph mark, which gives it one row to hold the
    // insertion point.
    const std::uint8_t last = length > 0 ? text.Byte(length - 1) : 13;
    if (length > 0 && (text.Flags(last) & kCharClassLineEnd) == 0)
        return;
    const ParagraphMetrics m = MetricsAt(length);
    // After a paragraph mark the empty row opens a new paragraph, with the first line's indent and
    // the space before and after. After another line end it continues the paragraph, so it takes
    // the left indent and no space after.
    if (last == 13) {
        m_extraHeight = static_cast<std::int16_t>(m_lineHeight + m.spaceBefore + m.spaceAfter);
        m_extraLeft = m.firstIndent;
    } else {
        m_extraHeight = static_cast<std::int16_t>(m_lineHeight + m.spaceBefore);
        m_extraLeft = m.leftIndent;
    }
    m_tops.push_back(static_cast<std::int16_t>(m_tops.back() + m_extraHeight));
    m_extraLine = true;
}

// Brings m_tops into step with the table and then shows further lines until the rows reach the
// bottom of the view. The last row may be partly cut off. Running out of story is a normal end,
// not an error.
lc::ErrCode StoryTextLayout::FillView()
{
    if (m_error != lc::kNoErr && m_error != kErrLayoutNotMade)
        return m_error;
    RebuildLineTops();
    while (m_tops.back() < m_viewHeight) {
        const lc::ErrCode err = m_lines->ShowNextLine();
        if (err == kErrLineTableAtEnd)
            break;
        if (err != lc::kNoErr)
            return m_error = kErrLayoutFill;
        const std::int16_t n = static_cast<std::int16_t>(m_lines->VisibleCount() - 1);
        m_tops.push_back(static_cast<std::int16_t>(m_tops.back() + m_lines->VisibleRecord(n).height));
    }
    UpdateExtraLine();
    // The table keeps its own errors, so its state is checked again even if the loop saw no
    // failure.
    return m_lines->ErrorState() != lc::kNoErr ? (m_error = kErrLayoutFill) : lc::kNoErr;
}

// Takes lines that start below the view out of the table's window but leaves at least one. In a
// view 50 high with tops 0, 20, 40 and 60, the line at 60 goes and the one at 40 stays, though it
// is cut off.
void StoryTextLayout::TrimBelowView()
{
    RebuildLineTops();
    std::int16_t drop = 0;
    const std::int16_t count = m_lines->VisibleCount();
    while (drop < count - 1 && m_tops[count - 1 - drop] >= m_viewHeight)
        ++drop;
    if (drop > 0)
        static_cast<void>(m_lines->DropBottomLines(drop));
    RebuildLineTops();
    UpdateExtraLine();
}

// A band whose top is greater than its bottom is empty, as ClearBand leaves it. It must be
// replaced, not merged, or its 1 and 0 would pull the union up to the top of the view.
void StoryTextLayout::WidenBand(std::int16_t top, std::int16_t bottom)
{
    if (m_bandTop > m_bandBottom) {
        m_bandTop = top;
        m_bandBottom = bottom;
        return;
    }
    m_bandTop = std::min(m_bandTop, top);
    m_bandBottom = std::max(m_bandBottom, bottom);
}

void StoryTextLayout::ClearBand()
{
    m_bandTop = 1;
    m_bandBottom = 0;
    m_redrawAll = false;
    m_linesMoved = false;
}

// Looks up a row's top as it was before the table's change, because the tops are not rebuilt until
// RefreshView. Rows past the end give the bottom of the last old row.
std::int16_t StoryTextLayout::OldTop(std::int16_t n) const
{
    if (n <= 0)
        return 0;
    return n < static_cast<std::int16_t>(m_tops.size()) ? m_tops[n] : m_tops.back();
}

void StoryTextLayout::RefreshView()
{
    // The view brought up to the table: a line scrolled back when none is left at the story
    // end, then the lines filled or trimmed.
    m_refreshing = true;
    // A deletion can leave the window standing at the story end with no line in it; one line is
    // then brought back so that the view is not blank.
    if (m_lines->VisibleCount() == 0 && m_story->Length() > 0 && m_lines->AtStoryEnd() &&
        m_lines->ElementOffset(0) > 0) {
        static_cast<void>(m_lines->ShowPreviousLine());
        m_redrawAll = true;
    }
    if (FillView() == lc::kNoErr)
        TrimBelowView();
    m_refreshing = false;
}

// Receives the table's notices and gathers the damage as a band in old row positions. Notices
// without the kLineEventNow bit just widen the band; one with the bit, or a flush, refreshes the
// rows and sends a single repaint for all of it.
void StoryTextLayout::OnLineEvent(std::uint32_t kind, std::int16_t line, std::int16_t count)
{
    const std::uint32_t what = kind & 0x0F;
    ++m_eventCounts[what];
    // While the layout is being built or has failed, events are counted but otherwise ignored.
    if (m_error != lc::kNoErr || !m_lines)
        return;
    const auto bottom = static_cast<std::int16_t>(m_viewHeight - 1);
    switch (what) {
    case kLineEventFreeze:
    case kLineEventThaw:
        SendBand(0, 0, what == kLineEventFreeze ? kBandFreeze : kBandThaw);
        return;
    case kLineEventLinesLeft: {
        // The last `count` lines went.
        const auto real = static_cast<std::int16_t>(VisibleLineCount() - (m_extraLine ? 1 : 0));
        // The rows that went were the last ones, not counting the extra row. With 6 rows including
        // the extra one and 2 lines gone, the band starts at the top of row 3.
        WidenBand(OldTop(static_cast<std::int16_t>(std::max(real - count, 0))), bottom);
        m_linesMoved = true;
        break;
    }
    case kLineEventRelaid: {
        WidenBand(OldTop(line), static_cast<std::int16_t>(OldTop(static_cast<std::int16_t>(line + 1)) - 1));
        const bool known = line >= 0 && line + 1 < static_cast<std::int16_t>(m_tops.size()) &&
                           line < m_lines->VisibleCount();
        // If the line keeps its height, the rows below stay where they are and one row is enough.
        // A different height, or a row that m_tops does not know, means that everything below has
        // to be painted.
        if (!known || m_lines->VisibleRecord(line).height != m_tops[line + 1] - m_tops[line])
            m_linesMoved = true;
        break;
    }
    case kLineEventInserted:
        WidenBand(OldTop(line), bottom);
        m_linesMoved = true;
        break;
    case kLineEventRemoved:
        // The row above is painted too, since with a line start gone its text can run on.
        WidenBand(OldTop(static_cast<std::int16_t>(line - 1)), bottom);
        m_linesMoved = true;
        break;
    case kLineEventFlush:
        break;
    case kLineEventFont:
        static_cast<void>(SetDisplayFont());
        if ((kind & kLineEventNow) != 0 && m_lines->RelayoutFromTop() != lc::kNoErr)
            m_error = kErrLayoutResize;
        m_redrawAll = true;
        break;
    default:   // a reset, the storage closing or back: everything
        m_redrawAll = true;
        break;
    }
    // RefreshView calls the table, which can send events in turn; the flag keeps those from
    // starting another refresh inside the first.
    if (m_refreshing || ((kind & kLineEventNow) == 0 && what != kLineEventFlush))
        return;
    RefreshView();
    if (m_redrawAll || m_error != lc::kNoErr) {
        ClearBand();
        SendBand(0, bottom, kBandRepaint);
        return;
    }
    // The limits are copied before ClearBand resets them. When lines moved, the band runs to the
    // bottom of the view, because the rows below it shifted as well.
    std::int16_t top = std::max<std::int16_t>(m_bandTop, 0);
    std::int16_t end = m_linesMoved ? bottom : std::min(m_bandBottom, bottom);
    ClearBand();
    if (top > end) {
        // Nothing shown changed; the window only updates its scroll bar.
        top = 1;
        end = 0;
    }
    SendBand(top, end, kBandRepaint);
}

// ---- positions ---------------------------------------------------------------------------

std::int16_t StoryTextLayout::XOfOffset(std::int16_t n, std::uint32_t offset)
{
    // An offset before the line gives its left edge and one beyond it gives the end of its text.
    const std::int16_t left = LineStartX(n);
    if (m_extraLine && n == VisibleLineCount() - 1)
        return left;
    const std::uint32_t start = LineStartOffset(n);
    const std::uint32_t end = LineEndOffset(n);
    if (offset <= start)
        return left;
    StoryCharReader text = MakeReader();
    return static_cast<std::int16_t>(left + MeasureSpan(text, start, std::min(offset, end) - start, left));
}

// Finds the text position nearest to x on row n by walking it one character at a time, so
// double-byte characters are not split. An x left of the text gives the line's start, one to the
// right its end.
std::uint32_t StoryTextLayout::OffsetAtX(std::int16_t n, std::int16_t x)
{
    if (n < 0 || n >= VisibleLineCount())
        return 0;
    if (m_extraLine && n == VisibleLineCount() - 1)
        return m_story->Length();
    const std::uint32_t start = LineStartOffset(n);
    std::uint32_t end = LineEndOffset(n);
    const std::int16_t left = LineStartX(n);
    if (x < left)
        return start;
    StoryCharReader text = MakeReader();
    // A final forced break is never passed: the position stays on this line.
    if (end > start && (text.Flags(text.Byte(end - 1)) & kCharClassLineEnd) != 0)
        --end;
    std::uint32_t at = start;
    std::int32_t cur = left;
    while (at < end) {
        const std::uint32_t step = std::min(text.CharLength(at), end - at);
        const std::int32_t w = MeasureSpan(text, at, step, cur);
        // A click on the first half of a character lands before it: for one 8 wide at x 40, 43
        // gives the position before it and 44 goes past it. A tab must be passed by three quarters
        // of its width.
        const std::int32_t part = text.Byte(at) == 9 ? w * 3 / 4 : w / 2;
        if (x - cur < part)
            return at;
        cur += w;
        at += step;
    }
    return end;
}

// ---- scrolling -------------------------------------------------------------------------------

lc::ErrCode StoryTextLayout::ScrollLinesDown(std::int16_t n, bool notify)
{
    if (m_error != lc::kNoErr)
        return m_error;
    // Taken before the table changes, while m_tops still matches it.
    const std::int16_t oldBottom = LastRealLineBottom();
    std::int16_t pixels = 0;
    for (std::int16_t step = 0; step < n; ++step) {
        if (m_lines->VisibleCount() == 0)
            break;
        // Before the one line left is dropped, the next is brought into the window to take its
        // place. At the story end there is none, and the line is dropped all the same.
        if (m_lines->VisibleCount() == 1) {
            const lc::ErrCode err = m_lines->ShowNextLine();
            if (err != lc::kNoErr && err != kErrLineTableAtEnd)
                return m_error = kErrLayoutScroll;
        }
        pixels = static_cast<std::int16_t>(pixels + m_lines->VisibleRecord(0).height);
        if (m_lines->DropTopLines(1) != lc::kNoErr)
            return m_error = kErrLayoutScroll;
    }
    if (FillView() != lc::kNoErr)
        return m_error = kErrLayoutScroll;
    TrimBelowView();
    if (notify) {
        // With an old bottom of 100 and 20 pixels scrolled away, the band 0 to 79 goes out with a
        // shift of -20 and the part from 80 down is repainted. If nothing of the old rows remains,
        // there is no shift.
        if (pixels < oldBottom)
            SendBand(0, static_cast<std::int16_t>(oldBottom - pixels - 1),
                     static_cast<std::int16_t>(-pixels));
        SendBand(static_cast<std::int16_t>(std::max(0, oldBottom - pixels)),
                 static_cast<std::int16_t>(m_viewHeight - 1), kBandRepaint);
    }
    return m_error;
}

// Brings up to n lines in above the view and stops quietly at the story start. The shift sent to
// listeners is the sum of the heights really added, so nothing is sent when there was no line to
// add.
lc::ErrCode StoryTextLayout::ScrollLinesUp(std::int16_t n, bool notify)
{
    if (m_error != lc::kNoErr)
        return m_error;
    std::int16_t pixels = 0;
    for (std::int16_t step = 0; step < n; ++step) {
        const lc::ErrCode err = m_lines->ShowPreviousLine();
        if (err == kErrLineTableAtStart)
            break;
        if (err != lc::kNoErr)
            return m_error = kErrLayoutScroll;
        pixels = static_cast<std::int16_t>(pixels + m_lines->VisibleRecord(0).height);
    }
    TrimBelowView();
    if (FillView() != lc::kNoErr)
        return m_error = kErrLayoutScroll;
    if (notify && pixels > 0) {
        SendBand(0, static_cast<std::int16_t>(m_viewHeight - 1), pixels);
        SendBand(0, static_cast<std::int16_t>(pixels - 1), kBandRepaint);
    }
    return m_error;
}

lc::ErrCode StoryTextLayout::PageDown()
{
    if (m_error != lc::kNoErr)
        return m_error;
    const std::int16_t lines = m_lines->VisibleCount();
    const std::int16_t oldBottom = m_tops.back();
    // When the rest of the story already fits, paging scrolls on until one table line is left at
    // the top.
    if (m_lines->AtStoryEnd() && m_tops.back() <= m_viewHeight)
        return ScrollLinesDown(static_cast<std::int16_t>(std::max(lines - 1, 0)), true);
    // The last two lines stay on top.
    if (m_lines->DropTopLines(static_cast<std::int16_t>(std::max(lines - 2, 1))) != lc::kNoErr)
        return m_error = kErrLayoutScroll;
    // At least one line goes, so that a view showing one or two tall lines still moves forward.
    // With 12 lines shown, 10 are dropped.
    if (FillView() != lc::kNoErr)
        return m_error = kErrLayoutScroll;
    TrimBelowView();
    SendBand(0, static_cast<std::int16_t>(std::min<std::int32_t>(oldBottom, m_viewHeight) - 1), kBandRepaint);
    return m_error;
}

lc::ErrCode StoryTextLayout::PageUp()
{
    if (m_error != lc::kNoErr)
        return m_error;
    // Lines above are added while the old top line still fits in the view.
    std::int32_t height = LastRealLineBottom() > 0 ? m_lines->VisibleRecord(0).height : 0;
    // The height starts with the old top line and grows by the lines added above it. In a view 100
    // high with rows of 20, four lines are added and the old top line becomes the last whole row.
    while (height < m_viewHeight) {
        const lc::ErrCode err = m_lines->ShowPreviousLine();
        if (err == kErrLineTableAtStart)
            break;
        if (err != lc::kNoErr)
            return m_error = kErrLayoutScroll;
        height += m_lines->VisibleRecord(0).height;
        if (height > m_viewHeight) {
            // This line would push the old top line partly out of the view, so it is taken back.
            static_cast<void>(m_lines->DropTopLines(1));
            break;
        }
    }
    TrimBelowView();
    if (FillView() != lc::kNoErr)
        return m_error = kErrLayoutScroll;
    SendBand(0, static_cast<std::int16_t>(m_viewHeight - 1), kBandRepaint);
    return m_error;
}

// Tries a single line first, which covers moving the insertion point up by one; if that is not
// enough, it brings the offset's line into the upper half of the view.
lc::ErrCode StoryTextLayout::ScrollUpToShow(std::uint32_t offset)
{
    if (m_error != lc::kNoErr || IsOffsetShown(offset, false))
        return m_error;
    if (ScrollLinesUp(1, true) != lc::kNoErr || IsOffsetShown(offset, false))
        return m_error;
    return ShowOffset(offset, 0, static_cast<std::int16_t>(m_viewHeight / 2));
}

// Works like ScrollUpToShow but asks for a whole line, because a row at the bottom edge may be cut
// off.
lc::ErrCode StoryTextLayout::ScrollDownToShow(std::uint32_t offset)
{
    if (m_error != lc::kNoErr || IsOffsetShown(offset, true))
        return m_error;
    if (ScrollLinesDown(1, true) != lc::kNoErr || IsOffsetShown(offset, true))
        return m_error;
    return ShowOffset(offset, 0, static_cast<std::int16_t>(m_viewHeight / 2));
}

// Brings the start of a range into view and then as much of its end as fits. It sends no bands, so
// the caller has to ask for the repaint.
lc::ErrCode StoryTextLayout::ScrollToShowStart(std::uint32_t start, std::uint32_t end)
{
    // Down a line at a time while the start stays visible and a line lies below it.
    const auto stepDown = [&](std::uint32_t want) {
        while (!IsOffsetShown(want, true)) {
            const std::int16_t line = LineOfOffset(start);
            if (line <= 0 && IsOffsetShown(start, false))
                break;   // the start would scroll out
            const std::uint32_t top = LineStartOffset(0);
            if (ScrollLinesDown(1, false) != lc::kNoErr)
                return m_error;
            if (LineStartOffset(0) == top)
                break;   // the story end
        }
        return m_error;
    };
    if (!IsOffsetShown(start, false)) {
        if (m_lines->ScrollToPos(start) != lc::kNoErr)
            return m_error = kErrLayoutScroll;
        // The table's window has jumped, so the old tops describe other lines and are dropped
        // before the fill.
        m_tops.assign(1, 0);
        m_extraLine = false;
        if (FillView() != lc::kNoErr)
            return m_error = kErrLayoutScroll;
        if (stepDown(start) != lc::kNoErr)
            return m_error;
    }
    // The start is settled before the end, since the steps towards the end stop once the start is
    // on the top row.
    return stepDown(end);
}

// Scrolls until the range is shown, with its lines between bandTop and bandBottom where possible.
// A negative bandTop switches the band off, and a bandBottom of 0 puts the range's first line at
// the top. The scrolls inside are silent; one repaint at the end covers them all.
lc::ErrCode StoryTextLayout::ShowRange(std::uint32_t start, std::uint32_t end,
                                       std::int16_t bandTop, std::int16_t bandBottom)
{
    if (m_error != lc::kNoErr)
        return m_error;
    const std::uint32_t length = m_story->Length();
    start = std::min(start, length);
    // `start` has to be limited first, because std::clamp needs a lower bound that is not above
    // the upper one.
    end = std::clamp(end, start, length);
    // Without rows, an offset that no line can start at stands in, so the comparison at the end
    // leads to a repaint.
    const std::uint32_t before = VisibleLineCount() > 0 ? LineStartOffset(0) : length + 1;
    if (!IsOffsetShown(start, true) && ScrollToShowStart(start, end) != lc::kNoErr)
        return m_error;
    std::int16_t first = -1;
    std::int16_t last = -1;
    LinesOfOffsets(start, end, &first, &last);
    if (bandTop >= 0 && bandTop < m_viewHeight && last >= 0 && LineBottom(last) > bandTop) {
        if (bandBottom == 0) {
            if (first > 0 && ScrollLinesDown(first, false) != lc::kNoErr)
                return m_error;
        } else {
            // The last line to the band's bottom, the first line kept in view.
            while (first > 0 && LineTop(last) > bandBottom) {
                const std::uint32_t top = LineStartOffset(0);
                if (ScrollLinesDown(1, false) != lc::kNoErr)
                    return m_error;
                if (LineStartOffset(0) == top)
                    break;
                LinesOfOffsets(start, end, &first, &last);
            }
            while (last >= 0 && LineBottom(last) < bandBottom && !m_lines->AtStoryStart()) {
                if (ScrollLinesUp(1, false) != lc::kNoErr)
                    return m_error;
                // The rows have new numbers after the scroll, so the range's lines are looked up
                // again before they are tested.
                LinesOfOffsets(start, end, &first, &last);
                // The last step pushed the range's first line out at the bottom, so it is undone:
                // keeping that line in view comes before reaching the band.
                if (first < 0 || LineBottom(first) >= m_viewHeight) {
                    static_cast<void>(ScrollLinesDown(1, false));
                    break;
                }
            }
        }
    }
    // The same top offset as before means that the view did not move, and then no repaint is asked
    // for.
    if (VisibleLineCount() == 0 || LineStartOffset(0) != before)
        SendBand(0, static_cast<std::int16_t>(m_viewHeight - 1), kBandRepaint);
    return m_error;
}

lc::ErrCode StoryTextLayout::ShowOffset(std::uint32_t offset, std::int16_t bandTop,
                                        std::int16_t bandBottom)
{
    return ShowRange(offset, offset, bandTop, bandBottom);
}

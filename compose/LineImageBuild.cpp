// Building line images from the story text, and reading positions out of them.
//
// The builder walks the piece's characters once. It keeps the image locked while it writes
// and unlocks it only to grow it (GrowLineImage refuses a locked block), so every write goes
// through the header's array places, which the lock after a growth sets again.
//
// Units: page units are twips; device units are those of the current output, converted with
// the current publication's view transform. Advances follow composition's measure (the
// measuring fonts at the target, see LineImageBuild.h); glyphs and metrics come from the display
// fonts of the font caches, which are made for the output device.
#include "compose/LineImageBuild.h"

#include "compose/CodePages.h"
#include "compose/CompositeFonts.h"
#include "compose/ComposeRows.h"
#include "compose/ComposeState.h"
#include "compose/FontCache.h"
#include "compose/FontObjects.h"
#include "compose/Justify.h"
#include "compose/MeasureChars.h"
#include "compose/ParaSettings.h"
#include "compose/RuleSets.h"
#include "compose/TrackTable.h"

#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"
#include "foundation/Scripts.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/win/CharCase.h"
#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/services/ViewServices.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- device conversions ----------------------------------------------------------------------
// Through the view table's conversions of the current view transform; without the table page
// and device units are the same.

const ViewServices* View()
{
    const ViewServices* view = nullptr;
    return GetServices(&view) == lc::kNoErr ? view : nullptr;
}

ShortPoint ToDevice(std::int32_t x, std::int32_t y)
{
    const ShortPoint page{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    ShortPoint device = page;
    if (const ViewServices* view = View(); view && view->pageToDevicePoint)
        view->pageToDevicePoint(&page, &device);
    return device;
}

std::int32_t DeviceX(std::int32_t page)
{
    return ToDevice(page, 0).h;
}
std::int32_t DeviceY(std::int32_t page)
{
    return ToDevice(0, page).v;
}
// A page x length on the device: the distance of its two ends (the table converts x lengths
// only as points; with the view's rounding the two agree).
std::int32_t LengthX(std::int32_t page)
{
    return std::int32_t{ToDevice(page, 0).h} - ToDevice(0, 0).h;
}
std::int32_t LengthY(std::int32_t page)
{
    const ViewServices* view = View();
    return view && view->pageToDeviceLengthY ? view->pageToDeviceLengthY(page) : page;
}
// A device x length back in page units.
std::int32_t PageLengthX(std::int32_t device)
{
    const ViewServices* view = View();
    return view && view->deviceToPageLengthX ? view->deviceToPageLengthX(device) : device;
}

bool Printing()
{
    const ViewServices* view = nullptr;
    return GetServices(&view) == lc::kNoErr && view->isPrinting && view->isPrinting();
}

HDC OutputDc()
{
    const OutputDevice* device = GetViewDevice();
    return device ? device->Dc() : HDC{0};
}

constexpr std::int32_t kOnePointTwips = 20;
constexpr std::uint8_t kHyphen = 45;
constexpr std::int16_t kBracketClass = 40;
constexpr std::uint8_t kSpecBracketRule = 0x08;   // TypeSpec byte 37, bit 3
constexpr std::uint16_t kKernIgnoredStyles = 0x0104;   // underline, strikeout
// The range-attribute record's flags word and font word.
constexpr std::size_t kAnnotationFlagsAt = 50;
constexpr std::size_t kAnnotationFontAt = 52;

bool IsFixedSpaceCode(std::uint8_t c)
{
    return c == 20 || c == 25 || c == 26 || c == 27;
}

// The two specs set type alike for kerning across their boundary: equal but for the colour,
// the manual kerning and the underline and strikeout bits.
bool SameRunSpecForKerning(const lc::TypeSpec& a, const lc::TypeSpec& b)
{
    lc::TypeSpec x = a, y = b;
    x.runLength = y.runLength = 0;
    x.color = y.color = 0;
    x.kerning = y.kerning = 0;
    x.styleBits = static_cast<std::uint16_t>(x.styleBits & ~kKernIgnoredStyles);
    y.styleBits = static_cast<std::uint16_t>(y.styleBits & ~kKernIgnoredStyles);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The target's units per inch, as composition measures in them.
std::int32_t TargetUnitsPerInch()
{
    const std::uint16_t word = CurrentPub().settings.targetDeviceWord914;
    if (word != 0)
        return word;
    const OutputDevice* target = GetTargetDevice();
    const std::int32_t dpi = target ? target->DpiY() : 1440;
    return dpi > 0 ? dpi : 1440;
}

constexpr std::int32_t kSpecialClassBase = 0x00200000;   // classified single-byte codes
constexpr std::int32_t kCjkClassFloor = 0x00210000;      // classes 33 and up

HGLOBAL& SharedSlot()
{
    static HGLOBAL shared = 0;
    return shared;
}

}  // namespace

// ---- the builder -----------------------------------------------------------------------------

struct LineImageBuilder {
    StoryStorage* storage = nullptr;
    HGLOBAL image = 0;
    LineImageHeader* h = nullptr;
    LineRecord line{};
    StoryBlockRecord block{};
    std::int32_t position = 0;       // story position of the character being imaged
    std::int32_t available = 0;      // device width of the piece
    std::int32_t charIndex = 0;      // output characters written

    // Type runs.
    std::int32_t typeIndex = 0;
    std::int32_t typeLeft = 0;
    lc::TypeSpec typeSpec{};         // the type run's own spec

    // The current run.
    std::int32_t run = 0;
    std::int32_t runFirstSlot = 0;
    bool smallCapsPart = false;      // the run is the lower-case part of small caps
    bool lowerPart = false;

    // Its font.
    FontObject* font = nullptr;
    const std::int32_t* widths = nullptr;
    std::int16_t script = 0;         // of the run font's code page, 0 single-byte
    std::int16_t runFont = -1;       // the font id the next run is set in (a pair's component)
    std::int16_t runFontUsed = -1;   // the font id the current run is set in
    bool kerning = false;
    std::int32_t prevKern = -1;      // the byte that kerns with the next, -1 none
    std::int32_t spaceWidth = 0;
    std::int32_t fullWidth = 0;      // double-byte characters
    std::int32_t track = 0;          // per character
    bool printing = false;

    // Double-byte state.
    std::int32_t lastClass = -1;
    std::int32_t lastCjkClassified = 0;
    std::int32_t lastDbSlot = -1;    // last slot of the last double-byte character, -1 none

    // Range attributes.
    HSTORELIST ranges = 0;
    std::int32_t rangeIndex = -1;
    std::int32_t rangeLeft = 0;
    std::uint8_t range[kRangeRecordSize] = {};
    bool spanOpen = false;

    // Page number, for the alignment at the end.
    bool hasPageNumber = false;
    std::int16_t textScript = 0;     // of the type run's font: which bytes lead pairs
    bool pairFont = false;           // the type run's font is a composite pair
    std::int16_t pairCurrent = -1;   // the component the current character asks for

    // The composer's measure of the piece, which the device advances follow: the measuring
    // font of the run at the target, the running x in target units from the piece's left, and
    // the device x the slots add up to so far. Slots whose width composition does not measure
    // as the image shows it (page numbers, inline graphics) keep their display advance, which
    // `bias` carries on.
    struct Measure {
        bool on = false;                 // a measuring font is at hand for the run
        FontObject* font = nullptr;
        const std::int32_t* widths = nullptr;
        const KernEntry* kerns = nullptr;
        std::int32_t kernCount = 0;
        bool kerning = false;
        std::int32_t resolution = 1440;
        std::int32_t wordDesired = 0;
        SpacingCarry letter, wordExtra, cjk;
        std::int64_t x = 0;              // target units
        std::int32_t bias = 0;           // device
        std::int32_t placed = 0;         // device x the slots' advances add up to
        std::int32_t prevChar = -1;      // the byte the next one kerns with
        std::int32_t prevClass = 0;      // classified code, 0 none
        std::uint16_t prevClassWord = 0;
        bool pending = false;            // a measured character waits for its first slot
        bool follow = false;             // ... and its slot takes the measured advance
        std::int32_t width = 0;          // its width, target units
        std::int64_t end = 0;            // the composed width of the characters measured
    } m;
    lc::ParaSpec para{};
    std::int32_t pageLeft = 0;           // the piece's left, page units
};

namespace {

using B = LineImageBuilder;

LineImageRun& Run(B* b)
{
    return b->h->runs[b->run];
}

// Unlocks, grows and locks again; the header pointer is rebased.
lc::ErrCode Grow(B* b, LineImageGrowth kind)
{
    UnlockLineImage(b->image);
    b->h = nullptr;
    const lc::ErrCode err = GrowLineImage(b->image, kind);
    b->h = LockLineImage(b->image);
    if (!b->h)
        return lc::Fail(lc::kErrLockFailed);
    return err;
}

lc::ErrCode EnsureSlots(B* b, std::int32_t slots)
{
    // One count entry per character and the terminator need no more than the slots do.
    while (b->h->slotCount + slots + 1 > b->h->slotCapacity)
        if (lc::ErrCode err = Grow(b, LineImageGrowth::Slots); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

void ReleaseMeasuringFont(B* b)
{
    B::Measure& m = b->m;
    if (m.font) {
        if (m.kerns)
            m.font->GetKernTable()->Unlock();
        m.font->Widths()->Unlock();
        m.font->ReleaseUse();
    }
    m.font = nullptr;
    m.widths = nullptr;
    m.kerns = nullptr;
    m.kernCount = 0;
    m.on = false;
}

void ReleaseFont(B* b)
{
    if (b->font) {
        b->font->Widths()->Unlock();
        b->font->ReleaseUse();
    }
    b->font = nullptr;
    b->widths = nullptr;
    ReleaseMeasuringFont(b);
}

// The measuring font of the run's spec at the target, as composition measures the run: its
// widths, its pairs, the paragraph's word spacing and the run's letter spacing and tracking.
// The slot tables of the kerning pairs are left alone (the font's own table is searched), so
// composition's current pairs are not disturbed. Without a measuring font the run keeps its
// display advances.
void SelectMeasuringFont(B* b, const lc::TypeSpec& spec)
{
    B::Measure& m = b->m;
    OutputDevice* target = GetTargetDevice();
    FontObject* font = target ? GetSpecFont(spec, kFixedOne, target, target) : nullptr;
    if (!font)
        return;
    const std::int32_t* widths = font->Widths()->Lock();
    if (!widths) {
        font->ReleaseUse();
        return;
    }
    m.font = font;
    m.widths = widths;
    m.on = true;
    m.resolution = TargetUnitsPerInch();
    if (KernTable* table = font->GetKernTable(); table && table->Count() > 0) {
        m.kerns = table->Lock();
        m.kernCount = m.kerns ? table->Count() : 0;
    }
    // Pairs are kerned where composition kerned: in a line it marked kerned (its paragraph
    // kerns), in runs above the paragraph's size threshold; on the screen only in lines high
    // enough for it.
    m.kerning = m.kernCount > 0 && b->kerning &&
                static_cast<std::int32_t>(spec.size) > b->para.sizeThreshold;
    ComposeState state{};
    state.format.font.widths = widths;
    state.format.para = b->para;
    SetSpacingFractions(&state);
    m.wordDesired = state.format.wordDesired;
    PerMilleSplit tracking{};
    const std::int32_t em = MulDivRound(spec.size, m.resolution, 720);
    if (!ApplyTracking(spec.kerning, spec.track, spec.styleBits, spec.font,
                       static_cast<std::int16_t>(spec.size / 10), em, &tracking))
        tracking = PerMilleSplit{};
    m.letter.Start(state.format.letterDesired, tracking);
    m.wordExtra.Start(tracking, PerMilleSplit{});
    m.cjk.Start(state.format.cjkDesired, tracking);
}

// The device x of the composer's running position, from the line's left.
std::int32_t MeasuredX(const B* b)
{
    const B::Measure& m = b->m;
    const auto units = static_cast<std::int32_t>(m.x);
    const std::int32_t twips = DeviceToTwips(units, m.resolution);
    return DeviceX(b->pageLeft + twips) - b->h->leftX + m.bias;
}

// Brings the slots' end to the composer's running position: the difference goes on the last
// slot (a kerned pair or the spacing between two characters moves the second one).
void MoveLastSlotToMeasure(B* b)
{
    B::Measure& m = b->m;
    const std::int32_t d = MeasuredX(b) - m.placed;
    if (d == 0)
        return;
    LineImageHeader* h = b->h;
    if (h->slotCount > 0) {
        const std::int32_t last = h->slotCount - 1;
        h->advances[last] += d;
        std::int32_t owner = b->run;
        while (owner > 0 && last < RunFirstSlot(h, owner))
            --owner;
        (owner == b->run ? Run(b) : h->runs[owner]).width += d;
    } else {
        Run(b).xShift += d;
    }
    m.placed += d;
}

// Measures the next story character as composition does, before its first slot is stored:
// the spacing between its class and the one before, its pair kerning, and its width, which
// its slot then takes. `display` false: the image shows it otherwise than composition measures
// it (a page number, an inline graphic, a hyphenation mark), and its slots keep their display
// advances.
void MeasureStoryChar(B* b, std::uint16_t code, bool dbcs, bool place = true)
{
    B::Measure& m = b->m;
    if (!m.on)
        return;
    const std::int32_t* w = m.widths;
    const std::int32_t em = w[kDbcsWidthEntry];
    const auto c = static_cast<std::uint8_t>(code & 0xFF);
    const std::uint16_t cw = dbcs ? 0 : CharClassWord(c);
    const bool cjkFont = b->script != 0;
    const bool space = !dbcs && (cw & (kCharClassWordSpace | kCharClassSpaceNoWidth)) != 0;
    const bool plainLetter = !cjkFont && !dbcs && (cw & (kCharClassLetter | kCharClassDigit)) != 0 &&
                             (cw & kCharClassBreakAfter) == 0;
    std::int32_t classified = kSpecialClassBase | code;
    if (cjkFont && (dbcs || code >= 32))
        classified = ClassifyWithRules(b->runFontUsed, code, 0);
    if (!plainLetter && m.prevClass != 0 &&
        (m.prevClass >= kCjkClassFloor || classified >= kCjkClassFloor) &&
        (m.prevClassWord & kCharClassNoLetterSpace) == 0) {
        const std::int32_t pair = MulDivRound(em, PairSpacing(m.prevClass, classified, 0), 1000);
        m.x += pair;
        if (pair != 0)
            m.end = m.x;   // the spaces before the spacing are part of the width
    }

    std::int32_t width = 0;
    bool follow = true;
    bool ownHyphen = false;
    if (dbcs) {
        width = em + MulDivRound(em, CharSpacing(classified, 0, 0), 1000) +
                MulDivRound(em, CharSpacing(classified, 1, 0), 1000) + m.cjk.Step();
    } else if (cw & kCharClassWordSpace) {
        width = m.wordDesired + m.wordExtra.Step();
    } else if (cw & kCharClassSpaceNoWidth) {
        width = 0;
    } else if (c == 24 || c == 17 || c == 16) {
        // A page number, an inline graphic, a discretionary hyphen: shown as the image has them.
        follow = false;
    } else if ((cw & kCharClassHyphen) && (cw & kCharClassSpecial)) {
        follow = false;
        ownHyphen = true;
    } else if ((cw & kCharClassNoWidthLookup) ||
               ((cw & kCharClassSpecial) && (c == 9 || c == 18 || c == 16))) {
        width = 0;
    } else {
        width = w[c] + ((cw & kCharClassNoLetterSpace) ? 0 : m.letter.Step());
    }
    if (!space && !dbcs && !ownHyphen && follow && width != 0 && m.kerning && m.prevChar >= 0) {
        std::int32_t amount = 0;
        const auto second = static_cast<std::uint8_t>((cw & kCharClassHyphen) ? kHyphen : c);
        if (FindKern(m.kerns, m.kernCount, static_cast<std::uint8_t>(m.prevChar), second,
                     &amount))
            m.x += amount;
    }
    if (place) {
        MoveLastSlotToMeasure(b);
        m.pending = true;
        m.follow = follow;
        m.width = width;
    } else {
        m.x += width;
        if (!space)
            m.end = m.x;
    }
    if ((cw & (kCharClassHyphen | kCharClassNoLetterSpace)) == 0)
        m.prevChar = dbcs ? -1 : c;
    if (!space || cjkFont) {
        m.prevClass = classified;
        m.prevClassWord = cw;
    }
}

// The advance of the slot being stored: the measured character's, the display one otherwise.
std::int32_t TakeAdvance(B* b, std::int32_t display)
{
    B::Measure& m = b->m;
    if (!m.on) {
        m.pending = false;
        return display;
    }
    std::int32_t advance = display;
    if (m.pending && m.follow) {
        m.x += m.width;
        advance = MeasuredX(b) - m.placed;
    } else {
        m.bias += display;
    }
    m.pending = false;
    m.placed += advance;
    return advance;
}

// A change of a stored advance outside the measure (the display's own adjustments).
void NoteDisplayChange(B* b, std::int32_t d)
{
    b->m.bias += d;
    b->m.placed += d;
}

// The font id that sets `bytes` in the type run's font: a component of a composite pair, else the
// font itself.
std::int16_t PairComponent(const B* b, const std::uint8_t* bytes)
{
    return b->pairFont ? GetComponentFont(b->typeSpec.font, bytes) : b->typeSpec.font;
}

// Takes the display font of the run's spec, copies its values into the run and sets up the
// run's measuring (BeginRunMeasure).
lc::ErrCode SelectRunFont(B* b)
{
    ReleaseFont(b);
    LineImageRun& r = Run(b);
    lc::TypeSpec spec = r.spec;
    spec.runLength = 0;
    if (b->pairFont && b->runFont >= 0 && b->runFont != spec.font) {
        if (b->runFont == GetRomanComponent(b->typeSpec.font))
            spec.size = GetRomanSize(b->typeSpec);
        spec.font = b->runFont;
    }
    FontObject* font = GetDisplayFont(spec);
    if (!font)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t* widths = font->Widths()->Lock();
    if (!widths) {
        font->ReleaseUse();
        return lc::Fail(lc::kErrNoMemory);
    }
    b->font = font;
    b->widths = widths;
    b->runFontUsed = spec.font;
    b->script = lc::GetFontCodePage(spec.font);
    r.fontMetric[0] = static_cast<std::int16_t>(font->Descent());
    r.fontMetric[1] = font->EmPixels();
    r.fontAscent = static_cast<std::int16_t>(font->Ascent());
    r.fontHeight = static_cast<std::int16_t>(font->Ascent() + font->Descent());
    r.charHeight = font->EmPixels();
    if (b->script != 0 && lc::CurrentScript() == lc::kScriptJapanese &&
        font->CharSet() >= 128)
        r.flags |= kRunFontDoubleByte;
    // The letter-spacing flag: not for strikeout, small or all caps, nor a CJK font.
    const std::uint16_t style = r.spec.styleBits;
    r.letterSpacing = ((style & (0x0100 | 0x1000 | kFontStyleAllCaps)) != 0 || b->script != 0)
                          ? 0
                          : 1;

    // BeginRunMeasure.
    b->kerning = (b->line.flagsA & kLineAKerned) != 0 &&
                 (b->printing || b->h->height >= kScreenKernMinHeight);
    b->spaceWidth = widths[32];
    b->fullWidth = widths[kDbcsWidthEntry];
    const std::int32_t em = widths[25];
    PerMilleSplit split{};
    if (ApplyTracking(r.spec.kerning, r.spec.track, r.spec.styleBits, r.spec.font,
                      static_cast<std::int16_t>(r.spec.size / 10), em, &split)) {
        b->track = split.whole;
        r.trackRemainder = split.sign * split.remainder;
    } else {
        b->track = 0;
        r.trackRemainder = 0;
    }
    r.trackAdvance = b->track;
    SelectRuleSet(&r.spec, font->ProportionalDbcs() != 0);
    SelectMeasuringFont(b, spec);
    return lc::kNoErr;
}

// Case and shift of the run, its slot count and space width; a run without characters keeps
// what it has (it is overwritten or dropped).
void CloseRun(B* b)
{
    LineImageRun& r = Run(b);
    r.spec.runLength = static_cast<std::uint16_t>(b->h->slotCount - b->runFirstSlot);
    ApplyCaseAndShift(b);
    r.spaceWidth = (r.flags & kRunDoubleByte) ? b->fullWidth : b->spaceWidth;
    if (b->font)
        b->h->height = static_cast<std::int16_t>(
            std::max<std::int32_t>(b->h->height, b->font->Ascent() + b->font->Descent()));
}

// Closes the current run when it has characters and opens the next one with `spec`; a run
// still empty takes the new spec in place. The font is chosen again.
lc::ErrCode StartNewRun(B* b, const lc::TypeSpec& spec, std::uint16_t flags, bool smallCapsPart)
{
    if (b->h->slotCount > b->runFirstSlot) {
        CloseRun(b);
        if (b->run + 1 >= b->h->runCapacity)
            if (lc::ErrCode err = Grow(b, LineImageGrowth::Runs); err != lc::kNoErr)
                return err;
        ++b->run;
        b->h->runCount = b->run + 1;
        b->runFirstSlot = b->h->slotCount;
    }
    LineImageRun& r = Run(b);
    r = LineImageRun{};
    r.spec = spec;
    r.spec.runLength = 0;
    r.flags = flags;
    r.lastCjkClass = -1;
    r.anchorKey = -1;
    b->smallCapsPart = smallCapsPart;
    b->lastClass = -1;
    return SelectRunFont(b);
}

// The type spec a run of the type run gets: small caps only for its lower-case part.
lc::TypeSpec PartSpec(const B* b, bool lower)
{
    lc::TypeSpec s = b->typeSpec;
    if (s.styleBits & kFontStyleSmallCaps) {
        if (lower)
            s.styleBits |= kFontStyleSmallCaps;
        else
            s.styleBits = static_cast<std::uint16_t>(s.styleBits & ~kFontStyleSmallCaps);
    }
    return s;
}

// Stores one single-byte slot.
void PutSlot(B* b, std::uint8_t byte, std::int32_t display)
{
    const std::int32_t advance = TakeAdvance(b, display);
    LineImageHeader* h = b->h;
    h->bytes[h->slotCount] = byte;
    h->advances[h->slotCount] = advance;
    ++h->slotCount;
    Run(b).width += advance;
    if (byte == ' ') {
        ++Run(b).spaceCount;
        ++h->runs[0].lineSpaceCount;
    }
}

void CountChar(B* b, std::uint8_t slots)
{
    b->h->slotCounts[b->charIndex++] = slots;
}

// AppendChar: the byte with its width-table advance and the track; kerning with the byte
// before it when a pair exists.
lc::ErrCode AppendChar(B* b, std::uint8_t byte, std::uint8_t widthCode, bool kern)
{
    if (lc::ErrCode err = EnsureSlots(b, 1); err != lc::kNoErr)
        return err;
    const std::uint16_t cw = CharClassWord(byte);
    std::int32_t advance = b->widths[widthCode];
    if ((cw & kCharClassNoLetterSpace) == 0 && b->track != 0) {
        advance += b->track;
        Run(b).trackWidth += b->track;
    }
    if (kern && !b->m.on && b->kerning && b->prevKern >= 0 && b->h->slotCount > 0) {
        std::int32_t amount = 0;
        if (FindDisplayKern(static_cast<std::uint8_t>(b->prevKern), widthCode, &amount) &&
            amount != 0) {
            // The pair's amount goes on the slot before.
            const std::int32_t prev = b->h->slotCount - 1;
            b->h->advances[prev] += amount;
            LineImageRun& owner = prev >= b->runFirstSlot ? Run(b) : b->h->runs[b->run - 1];
            owner.width += amount;
            owner.trackWidth += amount;
        }
    }
    PutSlot(b, byte, advance);
    b->prevKern = (cw & (kCharClassHyphen | kCharClassNoLetterSpace)) == 0 && byte != ' '
                      ? widthCode
                      : -1;
    return lc::kNoErr;
}

// A byte stored as it is, without width.
lc::ErrCode AppendPlain(B* b, std::uint8_t byte, std::int32_t advance)
{
    if (lc::ErrCode err = EnsureSlots(b, 1); err != lc::kNoErr)
        return err;
    PutSlot(b, byte, advance);
    b->prevKern = -1;
    return lc::kNoErr;
}

// Opens the run a stretch of fixed spaces, an inline graphic or double-byte text needs, or
// leaves the run when it is of that kind already.
lc::ErrCode EnterRunKind(B* b, std::uint16_t kindFlags)
{
    const std::uint16_t kinds = kRunDoubleByte | kRunFixedSpace | kRunInlineGraphic;
    if ((Run(b).flags & kinds) == kindFlags && (kindFlags & kRunInlineGraphic) == 0)
        return lc::kNoErr;
    const std::uint16_t keep = static_cast<std::uint16_t>(Run(b).flags & ~kinds & ~kRunBracketRule);
    if (b->h->slotCount > b->runFirstSlot || (Run(b).flags & kinds) != kindFlags) {
        if (b->h->slotCount > b->runFirstSlot) {
            const lc::TypeSpec spec = PartSpec(b, b->lowerPart);
            if (lc::ErrCode err = StartNewRun(b, spec, static_cast<std::uint16_t>(keep | kindFlags),
                                              b->smallCapsPart);
                err != lc::kNoErr)
                return err;
        } else {
            Run(b).flags = static_cast<std::uint16_t>(keep | kindFlags);
        }
    }
    return lc::kNoErr;
}

// AppendFixedSpace: an em, en or thin space or code 20, drawn blank in a run of its own.
lc::ErrCode AppendFixedSpace(B* b, std::uint8_t code)
{
    if (lc::ErrCode err = EnterRunKind(b, kRunFixedSpace); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = EnsureSlots(b, 1); err != lc::kNoErr)
        return err;
    PutSlot(b, 'M', b->widths[code]);
    Run(b).letterSpacing = 0;
    b->h->runs[0].letterSpacing = 0;
    b->prevKern = -1;
    return lc::kNoErr;
}

// The device size of the object anchored at the current position: its width in *width, its
// height in *height, its key (-1 none).
std::int32_t InlineGraphicSize(B* b, std::int32_t* width, std::int32_t* height)
{
    *width = 0;
    *height = 0;
    std::int32_t at = -1, index = -1;
    if (FindMarkerRunAt(b->storage, b->position, true, &at, &index) != lc::kNoErr ||
        at != b->position || index < 0)
        return -1;
    const HSTORELIST list = b->storage->lists[kSlotInlineObjects];
    std::uint8_t record[kInlineRunSize];
    if (list == 0 || FSReadBytes(list, index, 1, record) != lc::kNoErr)
        return -1;
    SEGMENT seg;
    std::memcpy(&seg, record + kInlineRunSegmentAt, sizeof seg);
    const ShortRect bounds = seg.bounds;
    *width = LengthX(std::int32_t{bounds.right} - bounds.left);
    *height = LengthY(std::int32_t{bounds.bottom} - bounds.top);
    return seg.key;
}

lc::ErrCode AppendInlineGraphic(B* b)
{
    std::int32_t width = 0, height = 0;
    const std::int32_t key = InlineGraphicSize(b, &width, &height);
    if (lc::ErrCode err = EnterRunKind(b, kRunInlineGraphic); err != lc::kNoErr)
        return err;
    LineImageRun& r = Run(b);
    r.anchorKey = key;
    r.fontHeight = static_cast<std::int16_t>(height);
    r.fontAscent = static_cast<std::int16_t>(height - height / 3);
    if (lc::ErrCode err = AppendPlain(b, 17, width); err != lc::kNoErr)
        return err;
    // What follows is text again.
    return StartNewRun(b, PartSpec(b, b->lowerPart), 0, b->smallCapsPart);
}

// FormatPageNumberOf: the text of the block's page number, or of the master's marker.
std::int32_t FormatPageNumberOf(const StoryBlockRecord& block, char* text, std::int32_t size)
{
    const DocumentState& g = CurrentPub();
    const bool master = (block.flags & kBlockOnMaster) != 0;
    std::int32_t number = lc::kPageUnplaced;
    HSTORELIST list = 0;
    if (g.store != 0 &&
        OpenStoreList(g.store, master ? g.settings.masterListId : g.settings.pageListId, 0,
                      &list) == lc::kNoErr) {
        if (!master) {
            // The page's number, or the name of a special placement.
            const std::int32_t n = PageIdToIndex(list, block.pageId, false);
            if (n >= 0)
                number = n;
        } else if (const std::int32_t index = PageIdToIndex(list, block.pageId, true);
                   index >= 0 && index < lc::kPageLeftMaster) {
            MasterPageRecord record{};
            const bool read = FSReadBytes(list, index, 1, &record) == lc::kNoErr;
            const std::uint16_t kind = read ? std::uint16_t{record.kind} : std::uint16_t{1};
            // A pair shows its side; a single master the right side, unless the publication
            // is double-sided and it is the single master kept for left pages.
            const bool doubleSided = (g.settings.options & 0x0001) != 0;
            const bool left = kind == 2 || (kind == 0 && doubleSided);
            number = left ? kLeftMasterMarker : kRightMasterMarker;
        }
        lc::IgnoreCode(CloseStoreList(&list), "read only");
    }
    return lc::FormatPageNumber(number, static_cast<std::int16_t>(g.settings.pageNumberStyle),
                                "", text, size, master) >= 0
               ? static_cast<std::int32_t>(std::strlen(text))
               : 0;
}

// Loads the range-attribute record of run `index` (false past the list).
bool LoadRange(B* b, std::int32_t index, std::int32_t offset)
{
    b->rangeIndex = index;
    if (FSReadBytes(b->ranges, index, 1, b->range) != lc::kNoErr) {
        b->rangeLeft = 0x7FFFFFFF;
        std::memset(b->range, 0, sizeof b->range);
        return false;
    }
    b->rangeLeft = static_cast<std::int32_t>(lc::LoadLE16(b->range)) - offset;
    return true;
}

std::uint16_t RangeKind(const std::uint8_t* range)
{
    return lc::LoadLE16(range + 2);
}

// Enters the range-attribute record at the current character: a span for an annotation.
lc::ErrCode EnterRange(B* b)
{
    const std::uint16_t kind = RangeKind(b->range);
    if (kind >= 1 && kind <= 4)
        return AddAnnotation(b, b->range);
    return lc::kNoErr;
}

// The next type run with characters.
lc::ErrCode NextTypeRun(B* b)
{
    const HSTORELIST list = b->storage->lists[kSlotTypeSpecs];
    const lc::TypeSpec previous = b->typeSpec;
    for (;;) {
        ++b->typeIndex;
        lc::TypeSpec spec{};
        if (lc::ErrCode err = FSReadBytes(list, b->typeIndex, 1, &spec); err != lc::kNoErr)
            return err;
        b->typeSpec = spec;
        b->typeLeft = spec.runLength;
        if (b->typeLeft > 0)
            break;
    }
    b->pairFont = IsCompositeFont(b->typeSpec.font) != 0;
    b->runFont = b->typeSpec.font;
    b->textScript = lc::GetFontCodePage(b->typeSpec.font);
    b->lowerPart = false;
    const std::uint16_t keep = static_cast<std::uint16_t>(Run(b).flags & kRunDoubleByte);
    if (lc::ErrCode err = StartNewRun(b, PartSpec(b, false), keep, false); err != lc::kNoErr)
        return err;
    if (!SameRunSpecForKerning(previous, b->typeSpec))
        b->prevKern = -1;
    return lc::kNoErr;
}

// Small caps: a change between lower-case letters and the rest starts a run of the other
// part (SwitchCaseRun).
lc::ErrCode SwitchCaseRun(B* b, std::uint8_t c)
{
    if ((b->typeSpec.styleBits & kFontStyleSmallCaps) == 0)
        return lc::kNoErr;
    if (CharClassWord(c) & kCharClassHyphen)
        return lc::kNoErr;
    const bool lower = IsLowerCaseLetter(c, b->script) != 0;
    if (lower == b->lowerPart && b->h->slotCount > b->runFirstSlot)
        return lc::kNoErr;
    if (lower == b->lowerPart && b->smallCapsPart == lower)
        return lc::kNoErr;
    b->lowerPart = lower;
    const std::uint16_t keep = static_cast<std::uint16_t>(Run(b).flags & kRunDoubleByte);
    return StartNewRun(b, PartSpec(b, lower), keep, lower);
}

// One single-byte character of the loop.
lc::ErrCode ImageSingleByte(B* b, std::uint8_t c)
{
    const std::uint16_t cw = CharClassWord(c);
    if (IsFixedSpaceCode(c))
        return ImageSpecialChar(b, c);
    // The sharp s of capitals is "SS", whatever class the code page gives it.
    if (c == 223 && (b->typeSpec.styleBits & (kFontStyleAllCaps | kFontStyleSmallCaps))) {
        MeasureStoryChar(b, c, false);
        return ImageSpecialChar(b, c);
    }
    // A space may stay in a double-byte run; anything else leaves it, and a fixed-space or
    // inline run.
    const std::uint16_t kinds = Run(b).flags & (kRunDoubleByte | kRunFixedSpace | kRunInlineGraphic);
    if (kinds != 0 && !(c == ' ' && kinds == kRunDoubleByte))
        if (lc::ErrCode err = EnterRunKind(b, 0); err != lc::kNoErr)
            return err;
    // The roman component of a font pair sets the single bytes.
    if (b->pairFont && c >= 32) {
        b->pairCurrent = PairComponent(b, &c);
        if (FontPairChanged(b)) {
            b->runFont = b->pairCurrent;
            if (lc::ErrCode err = StartNewRun(b, PartSpec(b, b->lowerPart), 0, b->smallCapsPart);
                err != lc::kNoErr)
                return err;
        }
    }
    if (cw & kCharClassSpecial) {
        MeasureStoryChar(b, c, false);
        return ImageSpecialChar(b, c);
    }
    if (cw & kCharClassNoWidthLookup) {
        MeasureStoryChar(b, c, false);
        if (lc::ErrCode err = AppendPlain(b, c, 0); err != lc::kNoErr)
            return err;
        CountChar(b, 1);
        return lc::kNoErr;
    }
    if (lc::ErrCode err = SwitchCaseRun(b, c); err != lc::kNoErr)
        return err;
    MeasureStoryChar(b, c, false);
    if (lc::ErrCode err = AppendChar(b, c, c, true); err != lc::kNoErr)
        return err;
    CountChar(b, 1);
    return lc::kNoErr;
}

// End of piece: the hyphen of a hyphenation point, "ck" becoming "k-".
lc::ErrCode AppendLineHyphen(B* b)
{
    if ((b->line.flagsA & kLineAHyphen) == 0)
        return lc::kNoErr;
    if (Run(b).flags & (kRunFixedSpace | kRunInlineGraphic))
        if (lc::ErrCode err = EnterRunKind(b, 0); err != lc::kNoErr)
            return err;
    if ((b->line.flagsA & kLineAGermanCk) && b->h->slotCount > b->runFirstSlot) {
        // GermanCkHyphen.
        const std::int32_t last = b->h->slotCount - 1;
        if (b->h->bytes[last] == 'c' || b->h->bytes[last] == 'C') {
            const std::uint8_t k = b->h->bytes[last] == 'c' ? 'k' : 'K';
            const std::int32_t now = b->widths[k] + b->track;
            Run(b).width += now - b->h->advances[last];
            NoteDisplayChange(b, now - b->h->advances[last]);
            b->h->advances[last] = now;
            b->h->bytes[last] = k;
        }
    }
    if (lc::ErrCode err = AppendChar(b, kHyphen, kHyphen, true); err != lc::kNoErr)
        return err;
    CountChar(b, 1);
    return lc::kNoErr;
}

lc::ErrCode BuildInto(B* b, const ShortRect& rect, std::int32_t firstPos, std::int32_t count)
{
    LineImageHeader* h = b->h;
    h->dc = OutputDc();
    h->baselineY = static_cast<std::int16_t>(DeviceY(rect.top) + LengthY(b->line.baseline));
    h->ascent = static_cast<std::int16_t>(LengthY(b->line.baseline));
    h->height = static_cast<std::int16_t>(DeviceY(rect.bottom) - DeviceY(rect.top));
    h->leftX = DeviceX(rect.left);
    b->available = LengthX(std::int32_t{rect.right} - rect.left);

    StoryStorage* s = b->storage;
    const HSTORELIST types = s->lists[kSlotTypeSpecs];
    const HSTORELIST paras = s->lists[kSlotParaSpecs];
    const HSTORELIST chars = s->lists[kSlotChars];
    if (types == 0 || chars == 0)
        return lc::Fail(kErrStoreDamaged);

    // The type run of the first character and the paragraph's drawing values.
    std::int32_t offset = 0;
    if (lc::ErrCode err = FindRunAt(types, CacheOfSlot(s, kSlotTypeSpecs), firstPos,
                                    &b->typeIndex, &offset, nullptr);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSReadBytes(types, b->typeIndex, 1, &b->typeSpec); err != lc::kNoErr)
        return err;
    b->typeLeft = b->typeSpec.runLength - offset;
    if (paras != 0) {
        std::int32_t paraIndex = 0, paraOffset = 0;
        lc::ParaSpec para{};
        if (lc::ErrCode err = FindRunAt(paras, CacheOfSlot(s, kSlotParaSpecs), firstPos,
                                        &paraIndex, &paraOffset, nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSReadBytes(paras, paraIndex, 1, &para); err != lc::kNoErr)
            return err;
        GetParaDrawInfo(para, &h->para);
        b->para = para;
    }
    b->pageLeft = rect.left;

    // The characters.
    std::uint8_t text[kMaxPieceChars + 2];
    count = std::min<std::int32_t>(count, kMaxPieceChars);
    // The trailing characters are not imaged, but composition may have measured spacing
    // before them into the piece's width.
    const std::int32_t measured =
        std::clamp<std::int32_t>(b->line.charCount, count, kMaxPieceChars);
    if (measured > 0)
        if (lc::ErrCode err =
                FSReadBytes(chars, firstPos, static_cast<std::uint32_t>(measured), text);
            err != lc::kNoErr)
            return err;

    // The first run.
    b->pairFont = IsCompositeFont(b->typeSpec.font) != 0;
    b->runFont = b->typeSpec.font;
    b->textScript = lc::GetFontCodePage(b->typeSpec.font);
    h->runCount = 1;
    if (lc::ErrCode err = StartNewRun(b, PartSpec(b, false), 0, false); err != lc::kNoErr)
        return err;

    // The annotation span at the first character.
    b->ranges = s->lists[kSlotRangeAttrs];
    if (b->ranges != 0 && FSGetListElementCount(b->ranges) > 0) {
        std::int32_t rangeIndex = 0, rangeOffset = 0;
        if (FindRunAt(b->ranges, CacheOfSlot(s, kSlotRangeAttrs), firstPos, &rangeIndex,
                      &rangeOffset, nullptr) == lc::kNoErr &&
            LoadRange(b, rangeIndex, rangeOffset))
            if (lc::ErrCode err = EnterRange(b); err != lc::kNoErr)
                return err;
    } else {
        b->ranges = 0;
    }

    for (std::int32_t i = 0; i < count;) {
        b->position = firstPos + i;
        while (b->typeLeft <= 0)
            if (lc::ErrCode err = NextTypeRun(b); err != lc::kNoErr)
                return err;
        if (b->ranges != 0 && b->rangeLeft <= 0) {
            CloseAnnotationSpan(b);
            std::int32_t next = b->rangeIndex + 1;
            while (LoadRange(b, next, 0) && b->rangeLeft <= 0)
                ++next;
            if (lc::ErrCode err = EnterRange(b); err != lc::kNoErr)
                return err;
        }
        const std::uint8_t c = text[i];
        std::int32_t used = 1;
        if (b->textScript != 0 && i + 1 < count && lc::IsLeadByteOfScript(b->textScript, c)) {
            const std::int32_t limit = std::min(count - i, b->typeLeft);
            if (lc::ErrCode err = ImageDoubleByteChars(b, text + i, limit, &used); err != lc::kNoErr)
                return err;
            if (used <= 0)
                used = 1;
        } else if (lc::ErrCode err = ImageSingleByte(b, c); err != lc::kNoErr) {
            return err;
        }
        i += used;
        b->typeLeft -= used;
        if (b->ranges != 0)
            b->rangeLeft -= used;
    }
    if (lc::ErrCode err = AppendLineHyphen(b); err != lc::kNoErr)
        return err;
    // What composition measured after the imaged characters: the line's leftover less that.
    std::int32_t trailingWidth = 0;
    if (b->m.on && measured > count) {
        const std::int32_t before = MeasuredX(b);
        b->m.end = b->m.x;
        for (std::int32_t i = count; i < measured; ++i) {
            if (b->textScript != 0 && i + 1 < measured &&
                lc::IsLeadByteOfScript(b->textScript, text[i])) {
                MeasureStoryChar(b, static_cast<std::uint16_t>(text[i] << 8 | text[i + 1]), true,
                                 false);
                ++i;
            } else {
                MeasureStoryChar(b, text[i], false, false);
            }
        }
        b->m.x = b->m.end;
        trailingWidth = MeasuredX(b) - before;
    }

    // Close the last run.
    if (b->charIndex > 0)
        b->h->slotCounts[b->charIndex - 1] = std::max<std::uint8_t>(
            b->h->slotCounts[b->charIndex - 1], 1);
    CloseRun(b);
    ReleaseFont(b);
    h = b->h;
    h->slotCounts[b->charIndex] = kSlotCountEnd;
    CloseAnnotationSpan(b);
    h->runs[0].lineCharCount = static_cast<std::int16_t>(b->charIndex);
    h->baselineY = static_cast<std::int16_t>(DeviceY(rect.top) + LengthY(b->line.baseline));
    h->spareSlots = h->slotCapacity - h->slotCount;
    h->spaceWidthPage = static_cast<std::int16_t>(PageLengthX(Run(b).spaceWidth));

    std::int32_t widths = 0;
    for (std::int32_t r = 0; r < h->runCount; ++r)
        widths += h->runs[r].width + h->runs[r].xShift;
    std::int32_t extra = b->available - widths - trailingWidth;
    // Page numbers: the composed width knew no real number, so what is left over moves a
    // right-aligned or centred piece instead of being spread over its letters.
    const std::uint16_t align = LineAlignment(b->line);
    const bool justified = (align == lc::kAlignJustify && LineEndKind(b->line) != kEndParagraph) ||
                           align == lc::kAlignForceJustify;
    if (b->hasPageNumber && !justified) {
        if (align == lc::kAlignRight)
            h->runs[0].xShift += extra;
        else if (align == lc::kAlignCenter)
            h->runs[0].xShift += extra / 2;
        extra = 0;
    }
    lc::IgnoreCode(JustifyLineImage(h, extra), "an unjustified line is still drawn");
    return lc::kNoErr;
}

// The characters before the slot within its run: the index of the first character of run
// `run` and the first slot, walking the slot counts.
struct RunPlace {
    std::int32_t firstChar = 0;
    std::int32_t firstSlot = 0;
};

RunPlace PlaceOfRun(const LineImageHeader* image, std::int32_t run)
{
    RunPlace p;
    for (std::int32_t r = 0; r < run && r < image->runCount; ++r)
        p.firstSlot += image->runs[r].spec.runLength;
    std::int32_t slot = 0;
    while (slot < p.firstSlot && image->slotCounts[p.firstChar] != kSlotCountEnd) {
        slot += image->slotCounts[p.firstChar];
        ++p.firstChar;
    }
    return p;
}

// Walks the characters of one run with their advances, justification included.
class RunWalk {
public:
    RunWalk(const LineImageHeader* image, std::int32_t run)
        : m_image(image), m_run(image->runs[run])
    {
        const RunPlace p = PlaceOfRun(image, run);
        m_char = p.firstChar;
        m_slot = p.firstSlot;
        m_end = p.firstSlot + m_run.spec.runLength;
        StartRunExtras(m_run, &m_step);
    }
    bool Done() const
    {
        return m_slot >= m_end || m_image->slotCounts[m_char] == kSlotCountEnd;
    }
    std::int32_t Slot() const { return m_slot; }
    std::int32_t Char() const { return m_char; }
    std::int32_t Slots() const { return std::max<std::int32_t>(m_image->slotCounts[m_char], 1); }
    // The current character's advance; steps on.
    std::int32_t Next()
    {
        const std::int32_t n = std::min(Slots(), m_end - m_slot);
        std::int32_t advance = 0;
        for (std::int32_t k = 0; k < n; ++k)
            advance += m_image->advances[m_slot + k];
        if ((m_run.flags & kRunDoubleByte) && n == 2)
            advance += m_run.spaceWidth;
        advance += NextCharExtra(&m_step, m_image->bytes + m_slot, m_image->advances + m_slot, n);
        m_slot += n;
        ++m_char;
        return advance;
    }

private:
    const LineImageHeader* m_image;
    const LineImageRun& m_run;
    RunExtraStepper m_step{};
    std::int32_t m_char = 0;
    std::int32_t m_slot = 0;
    std::int32_t m_end = 0;
};

}  // namespace

// ---- public -------------------------------------------------------------------------------

HGLOBAL BuildLineImage(StoryStorage* storage, const LineRecord& line, std::int32_t firstPos,
                       const ShortRect& rect, const StoryBlockRecord& block)
{
    if (!storage || firstPos < 0)
        return 0;
    const std::int32_t trailing = LineTrailingSpaces(line);
    const std::int32_t count = std::max<std::int32_t>(std::int32_t{line.charCount} - trailing, 0);
    const bool own = (storage->flags & kStoryPrivateLineImages) != 0;
    HGLOBAL& shared = SharedSlot();
    const HGLOBAL reuse = own ? HGLOBAL{0} : shared;
    HGLOBAL image = AllocLineImage(reuse, LineImageSlotCapacity(line.charCount, trailing),
                                   kLineImageRuns, 1);
    if (!image) {
        if (reuse != 0) {
            // A shared block that cannot be resized is let go.
            FreeLineImage(reuse);
            shared = 0;
        }
        return 0;
    }
    if (!own)
        shared = image;

    LineImageBuilder b;
    b.storage = storage;
    b.image = image;
    b.line = line;
    b.block = block;
    b.position = firstPos;
    b.printing = Printing();
    b.h = LockLineImage(image);
    lc::ErrCode err = b.h ? BuildInto(&b, rect, firstPos, count) : lc::Fail(lc::kErrLockFailed);
    ReleaseFont(&b);
    if (b.h)
        UnlockLineImage(b.image);
    image = b.image;
    if (err != lc::kNoErr) {
        FreeLineImage(image);
        if (!own)
            shared = 0;
        return 0;
    }
    return image;
}

HGLOBAL SharedLineImage()
{
    return SharedSlot();
}

void FreeSharedLineImage()
{
    FreeLineImage(SharedSlot());
    SharedSlot() = 0;
}

std::int32_t RunFirstSlot(const LineImageHeader* image, std::int32_t run)
{
    if (!image || run < 0)
        return 0;
    std::int32_t slot = 0;
    for (std::int32_t r = 0; r < run && r < image->runCount; ++r)
        slot += image->runs[r].spec.runLength;
    return slot;
}

std::int32_t ImageXOfChar(const LineImageHeader* image, std::int32_t charIndex)
{
    if (!image)
        return 0;
    std::int32_t x = 0;
    std::int32_t ch = 0;     // first character of the run
    std::int32_t slot = 0;   // first slot of the run
    for (std::int32_t r = 0; r < image->runCount; ++r) {
        const LineImageRun& run = image->runs[r];
        x += run.xShift;
        const std::int32_t end = slot + run.spec.runLength;
        std::int32_t next = ch;
        for (std::int32_t s = slot; s < end && image->slotCounts[next] != kSlotCountEnd; ++next)
            s += std::max<std::int32_t>(image->slotCounts[next], 1);
        if (charIndex >= next) {
            // The whole run lies before the character.
            x += run.width;
            ch = next;
            slot = end;
            continue;
        }
        // In the run: the characters before it, one by one as the drawing code steps them.
        RunExtraStepper step;
        StartRunExtras(run, &step);
        for (; ch < charIndex; ++ch) {
            const std::int32_t n = std::min<std::int32_t>(
                std::max<std::int32_t>(image->slotCounts[ch], 1), end - slot);
            for (std::int32_t k = 0; k < n; ++k)
                x += image->advances[slot + k];
            if ((run.flags & kRunDoubleByte) && n == 2)
                x += run.spaceWidth;
            x += NextCharExtra(&step, image->bytes + slot, image->advances + slot, n);
            slot += n;
        }
        return x;
    }
    return x;
}

std::int32_t LineImageOffsetAt(HGLOBAL image, std::int32_t charIndex)
{
    LineImageHeader* h = LockLineImage(image);
    if (!h)
        return 0;
    const std::int32_t x = ImageXOfChar(h, charIndex);
    UnlockLineImage(image);
    return x;
}

std::int32_t SumAdvances(const LineImageHeader* image, std::int32_t run, std::int32_t firstSlot,
                         std::int32_t count)
{
    if (!image || run < 0 || run >= image->runCount || count <= 0)
        return 0;
    RunWalk walk(image, run);
    const std::int32_t end = firstSlot + count;
    std::int32_t sum = 0;
    while (!walk.Done() && walk.Slot() < end) {
        const bool inside = walk.Slot() >= firstSlot;
        const std::int32_t advance = walk.Next();
        if (inside)
            sum += advance;
    }
    return sum;
}

std::int32_t AdvanceAt(const LineImageHeader* image, std::int32_t run, std::int32_t slot)
{
    if (!image || run < 0 || run >= image->runCount)
        return 0;
    RunWalk walk(image, run);
    while (!walk.Done()) {
        const std::int32_t at = walk.Slot();
        const std::int32_t advance = walk.Next();
        if (slot >= at && slot < walk.Slot())
            return advance;
    }
    return 0;
}

std::int32_t RunExtraAt(const LineImageHeader* image, std::int32_t run, std::int32_t slot)
{
    if (!image || run < 0 || run >= image->runCount || slot < 0 || slot >= image->slotCount)
        return 0;
    return (image->runs[run].flags & kRunDoubleByte) ? image->advances[slot] : 0;
}

std::uint8_t SpecialCharGlyph(std::uint8_t code, std::int16_t codePage)
{
    switch (code) {
    case 4: return 149;
    case 5: return 150;
    case 6: return 151;
    // The curly quotes of a single-byte code page; in a double-byte one those bytes lead a
    // character of their own, so the straight quote stands in.
    case 10: return codePage == 0 ? 147 : 34;
    case 11: return codePage == 0 ? 148 : 34;
    case 15: return 47;
    case 16: return 45;
    case 223: return 223;
    default: return ' ';
    }
}

const std::uint8_t* CharCodeBytes(std::uint16_t code, std::int32_t* length)
{
    static std::uint8_t buffer[2];
    if (code < 256) {
        buffer[0] = static_cast<std::uint8_t>(code);
        buffer[1] = 0;
        if (length)
            *length = 1;
    } else {
        buffer[0] = static_cast<std::uint8_t>(code >> 8);
        buffer[1] = static_cast<std::uint8_t>(code & 0xFF);
        if (length)
            *length = 2;
    }
    return buffer;
}

int IsLowerCaseLetter(std::uint8_t byte, std::int16_t codePage)
{
    return (CharClassWord(byte) & kCharClassLower) != 0 && (codePage == 0 || byte < 128) ? 1 : 0;
}

int IsParenPair(std::int16_t classA, std::int16_t classB)
{
    return classA != classB && (classA == kBracketClass || classB == kBracketClass) ? 1 : 0;
}

lc::ErrCode ImageSpecialChar(LineImageBuilder* b, std::uint8_t code)
{
    if (!b || !b->h)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = lc::kNoErr;
    switch (code) {
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 15:
    case 16: {
        const std::uint8_t glyph = SpecialCharGlyph(code, b->script);
        err = AppendChar(b, glyph, glyph, true);
        break;
    }
    case 17:
        err = AppendInlineGraphic(b);
        break;
    case 20:
    case 25:
    case 26:
    case 27:
        err = AppendFixedSpace(b, code);
        break;
    case 24:
        return ImagePageNumber(b);
    case 223:
        if (b->typeSpec.styleBits & (kFontStyleAllCaps | kFontStyleSmallCaps)) {
            err = AppendChar(b, 's', 's', true);
            if (err == lc::kNoErr)
                err = AppendChar(b, 's', 's', false);
            if (err == lc::kNoErr) {
                CountChar(b, 1);
                CountChar(b, 1);
            }
            return err;
        }
        err = AppendChar(b, code, code, true);
        break;
    default:
        // Control codes take no room: tabs, line ends, markers.
        err = code < 32 ? AppendPlain(b, code, 0) : AppendChar(b, code, code, true);
        break;
    }
    if (err == lc::kNoErr)
        CountChar(b, 1);
    return err;
}

lc::ErrCode ImagePageNumber(LineImageBuilder* b)
{
    if (!b || !b->h)
        return lc::Fail(lc::kErrRefused);
    char text[24] = {};
    const std::int32_t length = FormatPageNumberOf(b->block, text, 21);
    b->hasPageNumber = true;
    b->h->flags = static_cast<std::uint16_t>(b->h->flags | kLineImagePageNumber);
    for (std::int32_t i = 0; i < length;) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (b->script != 0 && i + 1 < length && lc::IsLeadByteOfScript(b->script, c)) {
            if (lc::ErrCode err = AppendCharPair(b, c, static_cast<std::uint8_t>(text[i + 1]), 0, 0);
                err != lc::kNoErr)
                return err;
            i += 2;
            continue;
        }
        if (lc::ErrCode err = AppendChar(b, c, c, true); err != lc::kNoErr)
            return err;
        CountChar(b, 1);
        ++i;
    }
    return lc::kNoErr;
}

lc::ErrCode ImageDoubleByteChars(LineImageBuilder* b, const std::uint8_t* text,
                                 std::int32_t limit, std::int32_t* used)
{
    if (used)
        *used = 0;
    if (!b || !b->h || !text || !used)
        return lc::Fail(lc::kErrRefused);
    std::int32_t i = 0;
    while (i + 1 < limit && lc::IsLeadByteOfScript(b->textScript, text[i])) {
        // NoteCharClass: the component of a font pair that sets the character.
        if (b->pairFont) {
            b->pairCurrent = PairComponent(b, text + i);
            if (FontPairChanged(b)) {
                b->runFont = b->pairCurrent;
                if (lc::ErrCode err = StartNewRun(b, PartSpec(b, b->lowerPart),
                                                  kRunDoubleByte, b->smallCapsPart);
                    err != lc::kNoErr)
                    return err;
            }
        }
        if (lc::ErrCode err = EnterRunKind(b, kRunDoubleByte); err != lc::kNoErr)
            return err;
        // RaiseAnnotationHeight: flagged Japanese runs make room above them.
        if ((Run(b).spec.styleBits & 0x0004) && b->script == lc::kScriptJapanese && b->font)
            b->h->annotationHeight = static_cast<std::int16_t>(std::max<std::int32_t>(
                b->h->annotationHeight, b->font->Ascent() + b->font->Descent()));
        const auto code = static_cast<std::uint16_t>(text[i] << 8 | text[i + 1]);
        const std::int32_t classified = ClassifyWithRules(b->runFont, code, 0);
        const auto cls = static_cast<std::int16_t>(lc::ClassOf(classified));
        if (b->lastClass >= 0 && IsParenPair(static_cast<std::int16_t>(b->lastClass), cls) &&
            b->h->slotCount > b->runFirstSlot) {
            if (lc::ErrCode err = StartNewRun(b, PartSpec(b, b->lowerPart), kRunDoubleByte,
                                              b->smallCapsPart);
                err != lc::kNoErr)
                return err;
        }
        if (cls == kBracketClass && (Run(b).spec.optionFlags & kSpecBracketRule))
            Run(b).flags |= kRunBracketRule;
        const std::int32_t em = b->fullWidth;
        // The space between this character and the one before goes on that one's last slot
        // (where composition measures the line, its measure places the character).
        MeasureStoryChar(b, code, true);
        if (!b->m.on && b->lastDbSlot >= 0 && b->lastDbSlot == b->h->slotCount - 1 &&
            b->lastClass >= 0) {
            const std::int32_t pair =
                MulDivRound(em, PairSpacing(b->lastCjkClassified, classified, 0), 1000);
            if (pair != 0) {
                b->h->advances[b->lastDbSlot] += pair;
                LineImageRun& owner =
                    b->lastDbSlot >= b->runFirstSlot ? Run(b) : b->h->runs[b->run - 1];
                owner.width += pair;
            }
        }
        const std::int32_t before = MulDivRound(em, CharSpacing(classified, 0, 0), 1000);
        const std::int32_t after = MulDivRound(em, CharSpacing(classified, 1, 0), 1000);
        if (lc::ErrCode err = AppendCharPair(b, text[i], text[i + 1], before, after);
            err != lc::kNoErr)
            return err;
        b->lastClass = cls;
        b->lastCjkClassified = classified;
        Run(b).lastCjkClass = cls;
        Run(b).cjkExtra = static_cast<std::int16_t>(after);
        i += 2;
    }
    *used = i;
    return lc::kNoErr;
}

lc::ErrCode AppendCharPair(LineImageBuilder* b, std::uint8_t lead, std::uint8_t trail,
                           std::int32_t before, std::int32_t after)
{
    if (!b || !b->h)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = EnterRunKind(b, kRunDoubleByte); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = EnsureSlots(b, 2); err != lc::kNoErr)
        return err;
    // The pair's advance is the em (the run's space width) and its two slot values; a
    // measured character's goes to the second.
    const std::int32_t display = b->fullWidth + before + after;
    const std::int32_t advance = TakeAdvance(b, display);
    after += advance - display;
    LineImageHeader* h = b->h;
    h->bytes[h->slotCount] = lead;
    h->bytes[h->slotCount + 1] = trail;
    h->advances[h->slotCount] = before;
    h->advances[h->slotCount + 1] = after;
    h->slotCount += 2;
    b->lastDbSlot = h->slotCount - 1;
    Run(b).width += advance;
    Run(b).spaceWidth = b->fullWidth;
    CountChar(b, 2);
    b->prevKern = -1;
    return lc::kNoErr;
}

int FontPairChanged(const LineImageBuilder* b)
{
    return b && b->pairFont && b->pairCurrent >= 0 && b->pairCurrent != b->runFont ? 1 : 0;
}

lc::ErrCode AddAnnotation(LineImageBuilder* b, const std::uint8_t* range)
{
    if (!b || !b->h || !range)
        return lc::Fail(lc::kErrRefused);
    CloseAnnotationSpan(b);
    if (b->h->annotationCount >= b->h->annotationCapacity)
        if (lc::ErrCode err = Grow(b, LineImageGrowth::Annotations); err != lc::kNoErr)
            return err;
    LineImageHeader* h = b->h;
    LineAnnotation& a = h->annotations[h->annotationCount++];
    a.firstByte = h->slotCount;
    a.runIndex = b->run;
    std::memcpy(a.range, range, sizeof a.range);
    lc::StoreLE16(a.range, 0);
    const std::uint16_t flags = lc::LoadLE16(a.range + kAnnotationFlagsAt);
    if ((flags & 0x0001) == 0)
        lc::StoreLE16(a.range + kAnnotationFontAt, static_cast<std::uint16_t>(b->typeSpec.font));
    b->spanOpen = true;
    const std::uint16_t kind = RangeKind(range);
    if (b->typeSpec.leading == lc::kLeadingAuto && (kind == 1 || kind == 3)) {
        const std::int32_t size = (flags & 0x0004) ? std::int32_t{lc::LoadLE16(range + 56)}
                                                   : std::int32_t{b->typeSpec.size} / 2;
        const auto spacing = static_cast<std::int16_t>(lc::LoadLE16(range + 46));
        const std::int32_t device = LengthY((size + spacing) * 2);
        h->annotationHeight =
            static_cast<std::int16_t>(std::max<std::int32_t>(h->annotationHeight, device));
    }
    return lc::kNoErr;
}

void CloseAnnotationSpan(LineImageBuilder* b)
{
    if (!b || !b->h || !b->spanOpen)
        return;
    b->spanOpen = false;
    LineImageHeader* h = b->h;
    if (h->annotationCount <= 0)
        return;
    LineAnnotation& a = h->annotations[h->annotationCount - 1];
    lc::StoreLE16(a.range, static_cast<std::uint16_t>(h->slotCount - a.firstByte));
}

void ApplyCaseAndShift(LineImageBuilder* b)
{
    if (!b || !b->h)
        return;
    LineImageRun& r = Run(b);
    const lc::TypeSpec& spec = r.spec;
    const std::int32_t first = b->runFirstSlot;
    const std::int32_t n = b->h->slotCount - first;
    if ((r.flags & (kRunDoubleByte | kRunFixedSpace | kRunInlineGraphic)) == 0 && n > 0 &&
        ((spec.styleBits & kFontStyleAllCaps) || b->smallCapsPart))
        CharUpperBuffA(reinterpret_cast<char*>(b->h->bytes + first), static_cast<DWORD>(n));
    std::int32_t shift = 0;   // twips, down positive
    const std::int32_t size2 = std::int32_t{spec.size} * 2;
    if (spec.styleBits & kFontStyleSuperior)
        shift = -MulDivRound(size2, spec.superscriptPosition, 1000);
    else if (spec.styleBits & kFontStyleInferior)
        shift = MulDivRound(size2, spec.subscriptPosition, 1000);
    shift -= spec.baselineShift;
    if (b->pairFont && b->runFontUsed != b->typeSpec.font &&
        b->runFontUsed == GetRomanComponent(b->typeSpec.font))
        shift -= GetRomanBaseline(b->typeSpec.font, b->typeSpec.size);
    r.baselineShift = static_cast<std::int16_t>(LengthY(shift));
}

// ---- tab leaders -------------------------------------------------------------------------------

HGLOBAL BuildLeaderImage(const lc::TabStop& stop, const lc::TypeSpec& spec, std::int32_t leftX,
                         std::int32_t* startX, std::int32_t rightLimit)
{
    if (!startX || stop.leader >= lc::kMaxLeaders)
        return 0;
    const char* leader = CurrentPub().settings.tabLeaders[stop.leader];
    std::uint8_t pattern[2] = {static_cast<std::uint8_t>(leader[0]),
                               static_cast<std::uint8_t>(leader[1])};
    lc::TypeSpec font = spec;
    font.runLength = 0;
    FontObject* object = GetDisplayFont(font);
    if (!object)
        return 0;
    const std::int32_t* widths = object->Widths()->Lock();
    if (!widths) {
        object->ReleaseUse();
        return 0;
    }
    const std::int16_t script = lc::GetFontCodePage(spec.font);
    const bool pair = script != 0 && lc::IsLeadByteOfScript(script, pattern[0]) && pattern[1] != 0;
    std::int32_t bytes = 0;
    std::int32_t width = 0;
    if (pair) {
        bytes = 2;
        width = widths[kDbcsWidthEntry];
    } else {
        for (std::uint8_t& c : pattern)
            if (c != 0 && (CharClassWord(c) & kCharClassSpecial))
                c = SpecialCharGlyph(c, script);
        bytes = pattern[1] == 0 || pattern[1] == pattern[0] ? 1 : 2;
        if (pattern[0] == 0)
            bytes = 0;
        for (std::int32_t k = 0; k < bytes; ++k)
            width += widths[pattern[k]];
    }
    const bool blank = bytes == 0 || (pattern[0] == ' ' && (bytes == 1 || pattern[1] == ' '));
    HGLOBAL image = 0;
    if (width > 0 && !blank) {
        const std::int32_t point = LengthX(kOnePointTwips);
        std::int32_t start = leftX;
        if (*startX + point > start)
            start = *startX + point;
        // On the pattern's grid from the tab's left x.
        const std::int32_t steps = (start - leftX + width - 1) / width;
        start = leftX + std::max(steps, 0) * width;
        const std::int32_t end = rightLimit - point;
        const std::int32_t repeat = end > start ? (end - start) / width : 0;
        if (repeat > 0)
            image = AllocLineImage(0, kLeaderImageSlots, 1, 0);
        LineImageHeader* h = image ? LockLineImage(image) : nullptr;
        bool ok = h != nullptr;
        for (std::int32_t k = 0; ok && k < repeat; ++k) {
            while (ok && h->slotCount + bytes + 1 > h->slotCapacity) {
                UnlockLineImage(image);
                ok = GrowLineImage(image, LineImageGrowth::Slots) == lc::kNoErr;
                h = LockLineImage(image);
                ok = ok && h;
            }
            if (!ok)
                break;
            LineImageRun& r = h->runs[0];
            if (pair) {
                h->bytes[h->slotCount] = pattern[0];
                h->bytes[h->slotCount + 1] = pattern[1];
                h->advances[h->slotCount] = 0;
                h->advances[h->slotCount + 1] = 0;
                h->slotCounts[k] = 2;
                h->slotCount += 2;
            } else {
                for (std::int32_t j = 0; j < bytes; ++j) {
                    h->bytes[h->slotCount] = pattern[j];
                    h->advances[h->slotCount] = widths[pattern[j]];
                    ++h->slotCount;
                }
                h->slotCounts[k] = static_cast<std::uint8_t>(bytes);
            }
            r.width += width;
        }
        if (ok) {
            LineImageRun& r = h->runs[0];
            h->runCount = 1;
            r.spec = font;
            r.spec.runLength = static_cast<std::uint16_t>(h->slotCount);
            r.flags = pair ? kRunDoubleByte : 0;
            r.spaceWidth = pair ? widths[kDbcsWidthEntry] : widths[32];
            r.fontAscent = static_cast<std::int16_t>(object->Ascent());
            r.fontHeight = static_cast<std::int16_t>(object->Ascent() + object->Descent());
            r.charHeight = object->EmPixels();
            r.lastCjkClass = -1;
            r.anchorKey = -1;
            h->slotCounts[repeat] = kSlotCountEnd;
            h->dc = OutputDc();
            h->leftX = start;
            h->height = r.fontHeight;
            h->ascent = r.fontAscent;
            h->spareSlots = h->slotCapacity - h->slotCount;
            UnlockLineImage(image);
            *startX = start;
        } else {
            if (h)
                UnlockLineImage(image);
            FreeLineImage(image);
            image = 0;
        }
    }
    object->Widths()->Unlock();
    object->ReleaseUse();
    return image;
}

// ---- annotations -------------------------------------------------------------------------------

namespace {

constexpr std::size_t kAnnotationTextLengthAt = 4;
constexpr std::size_t kAnnotationTextAt = 6;
constexpr std::size_t kAnnotationTextMax = 40;
constexpr std::size_t kAnnotationPercentAt = 48;
constexpr std::uint16_t kAnnotationSpread = 0x0020;   // kind 1: spread over the base
constexpr std::uint16_t kAnnotationFlushLeft = 0x0040;

// The advances of the base characters under a span: one entry per character.
std::vector<std::int32_t> BaseAdvances(const LineImageHeader* base, std::int32_t run,
                                       std::int32_t firstSlot, std::int32_t length)
{
    std::vector<std::int32_t> out;
    for (std::int32_t r = run; r < base->runCount && length > 0; ++r) {
        RunWalk walk(base, r);
        while (!walk.Done() && length > 0) {
            const std::int32_t at = walk.Slot();
            const std::int32_t slots = walk.Slots();
            const std::int32_t advance = walk.Next();
            if (at < firstSlot)
                continue;
            out.push_back(advance);
            length -= slots;
        }
    }
    return out;
}

// Spreads `leftover` over the gaps after slots [first, first + count - 1) of the image,
// exactly: the k-th gap takes leftover x (k + 1) / gaps less leftover x k / gaps.
void SpreadOver(LineImageHeader* h, std::int32_t firstChar, std::int32_t chars,
                std::int32_t leftover, std::int32_t* runWidth)
{
    const std::int32_t gaps = chars - 1;
    if (gaps <= 0)
        return;
    std::int32_t slot = 0;
    for (std::int32_t c = 0; c < firstChar; ++c)
        slot += h->slotCounts[c];
    for (std::int32_t k = 0; k < gaps; ++k) {
        const std::int32_t part = static_cast<std::int32_t>(
            std::int64_t{leftover} * (k + 1) / gaps - std::int64_t{leftover} * k / gaps);
        const std::int32_t n = h->slotCounts[firstChar + k];
        h->advances[slot + n - 1] += part;
        *runWidth += part;
        slot += n;
    }
}

}  // namespace

std::int32_t AnnotationBaseWidth(const LineImageHeader* base, std::int32_t run,
                                 const LineAnnotation& annotation, std::int32_t firstSlot)
{
    if (!base || run < 0 || run >= base->runCount)
        return 0;
    if (lc::LoadLE16(annotation.range + 2) == 2) {
        const LineImageRun& r = base->runs[run];
        return (base->flags & kLineImageVertical) ? r.fontHeight : r.fontAscent;
    }
    const std::int32_t length = lc::LoadLE16(annotation.range);
    std::int32_t width = 0;
    for (std::int32_t a : BaseAdvances(base, run, firstSlot, length))
        width += a;
    return width;
}

HGLOBAL BuildAnnotationImage(const LineImageHeader* base, std::int32_t baseRun,
                             const LineAnnotation& annotation, std::int32_t firstSlot)
{
    if (!base || baseRun < 0 || baseRun >= base->runCount)
        return 0;
    const std::uint8_t* range = annotation.range;
    const std::uint16_t kind = lc::LoadLE16(range + 2);
    if (kind < 1 || kind > 4)
        return 0;
    const std::uint16_t flags = lc::LoadLE16(range + kAnnotationFlagsAt);
    const std::int32_t baseWidth = AnnotationBaseWidth(base, baseRun, annotation, firstSlot);
    lc::TypeSpec spec{};
    RangeRecordSpec(base->runs[baseRun].spec, range, &spec);
    spec.runLength = 0;
    FontObject* font = GetDisplayFont(spec);
    if (!font)
        return 0;
    const std::int32_t* widths = font->Widths()->Lock();
    if (!widths) {
        font->ReleaseUse();
        return 0;
    }
    const std::int16_t script = lc::GetFontCodePage(spec.font);

    // The characters: the record's text, or one mark per base character.
    std::vector<std::uint8_t> text;
    std::vector<std::int32_t> marks;   // kind 3: the base advances
    const std::size_t textLength =
        std::min<std::size_t>(lc::LoadLE16(range + kAnnotationTextLengthAt), kAnnotationTextMax);
    if (kind == 3) {
        marks = BaseAdvances(base, baseRun, firstSlot, lc::LoadLE16(range));
        const bool pair = script != 0 && lc::IsLeadByteOfScript(script, range[kAnnotationTextAt]);
        for (std::size_t k = 0; k < marks.size(); ++k) {
            text.push_back(range[kAnnotationTextAt]);
            if (pair)
                text.push_back(range[kAnnotationTextAt + 1]);
        }
    } else {
        text.assign(range + kAnnotationTextAt, range + kAnnotationTextAt + textLength);
        if (kind == 2 && (base->flags & kLineImageVertical) && !text.empty())
            text.resize(script != 0 && lc::IsLeadByteOfScript(script, text[0]) && text.size() > 1
                            ? 2
                            : 1);
    }
    // Kind 4 splits at its last space (not a leading one), else in the middle.
    std::size_t split = text.size();
    if (kind == 4) {
        split = text.size() / 2;
        for (std::size_t k = text.size(); k-- > 1;)
            if (text[k] == ' ') {
                split = k;
                break;
            }
        if (script != 0 && split > 0 && split < text.size() &&
            lc::GetDBCSByteKindCP(script, reinterpret_cast<const char*>(text.data()),
                                  static_cast<std::int32_t>(split)) == lc::kByteTrail)
            ++split;
    }

    const auto slots = static_cast<std::int32_t>(text.size());
    HGLOBAL image = AllocLineImage(0, slots + 2, kLineImageRuns, 0);
    LineImageHeader* h = image ? LockLineImage(image) : nullptr;
    if (!h) {
        FreeLineImage(image);
        font->Widths()->Unlock();
        font->ReleaseUse();
        return 0;
    }
    h->dc = base->dc;
    h->para = base->para;
    h->flags = static_cast<std::uint16_t>(kLineImageAnnotation |
                                          (kind == 2 ? kLineImageAnnotationKind2 : 0));
    h->ascent = static_cast<std::int16_t>(font->Ascent());
    h->height = static_cast<std::int16_t>(font->Ascent() + font->Descent());

    // Runs: a new one where single-byte and double-byte text meet, and at the kind-4 split.
    std::int32_t chars = 0;
    std::int32_t run = -1;
    std::int32_t partChars[2] = {0, 0};
    std::int32_t partRun[2] = {0, 0};
    bool runDouble = false;
    auto open = [&](bool doubleByte) {
        ++run;
        LineImageRun& r = h->runs[run];
        r = LineImageRun{};
        r.spec = spec;
        r.flags = static_cast<std::uint16_t>(kRunAnnotationText | (doubleByte ? kRunDoubleByte : 0));
        r.fontAscent = static_cast<std::int16_t>(font->Ascent());
        r.fontHeight = static_cast<std::int16_t>(font->Ascent() + font->Descent());
        r.charHeight = font->EmPixels();
        r.spaceWidth = doubleByte ? widths[kDbcsWidthEntry] : widths[32];
        r.lastCjkClass = -1;
        r.anchorKey = -1;
        runDouble = doubleByte;
    };
    auto close = [&]() {
        if (run >= 0)
            h->runs[run].spec.runLength =
                static_cast<std::uint16_t>(h->slotCount - RunFirstSlot(h, run));
    };
    for (std::size_t i = 0; i < text.size() && run + 2 < h->runCapacity;) {
        const bool doubleByte =
            script != 0 && i + 1 < text.size() && lc::IsLeadByteOfScript(script, text[i]);
        const int part = kind == 4 && i >= split ? 1 : 0;
        if (run < 0 || doubleByte != runDouble || (kind == 4 && i == split && i > 0)) {
            close();
            open(doubleByte);
            if (kind == 4 && i == split)
                partRun[1] = run;
        }
        LineImageRun& r = h->runs[run];
        const std::int32_t n = doubleByte ? 2 : 1;
        std::int32_t advance = doubleByte ? 0 : widths[text[i]];
        for (std::int32_t k = 0; k < n; ++k) {
            h->bytes[h->slotCount + k] = text[i + static_cast<std::size_t>(k)];
            h->advances[h->slotCount + k] = k == 0 ? advance : 0;
        }
        r.width += doubleByte ? widths[kDbcsWidthEntry] : advance;
        h->slotCount += n;
        h->slotCounts[chars++] = static_cast<std::uint8_t>(n);
        ++partChars[part];
        i += static_cast<std::size_t>(n);
    }
    close();
    h->runCount = run + 1;
    h->slotCounts[chars] = kSlotCountEnd;

    auto textWidth = [&](std::int32_t fromRun, std::int32_t toRun) {
        std::int32_t w = 0;
        for (std::int32_t r = fromRun; r < toRun; ++r)
            w += h->runs[r].width;
        return w;
    };
    // The characters' own advances, a double-byte character's full width included.
    auto charAdvance = [&](std::int32_t slot, std::int32_t r) {
        std::int32_t a = h->advances[slot];
        if (h->runs[r].flags & kRunDoubleByte)
            a += h->runs[r].spaceWidth + h->advances[slot + 1];
        return a;
    };
    const std::int32_t total = textWidth(0, h->runCount);
    switch (kind) {
    case 1: {
        const std::int32_t leftover = baseWidth - total;
        if ((flags & kAnnotationSpread) && chars > 1) {
            std::int32_t firstChar = 0;
            for (std::int32_t r = 0; r < h->runCount; ++r) {
                const std::int32_t slotsOfRun = h->runs[r].spec.runLength;
                std::int32_t n = 0, s = 0;
                while (s < slotsOfRun) {
                    s += h->slotCounts[firstChar + n];
                    ++n;
                }
                // The run's share of the spread: its gaps of all the gaps.
                const std::int32_t gapsBefore = firstChar;
                const std::int32_t gapsHere = std::min(n, chars - 1 - firstChar);
                const std::int32_t share = static_cast<std::int32_t>(
                    std::int64_t{leftover} * (gapsBefore + gapsHere) / (chars - 1) -
                    std::int64_t{leftover} * gapsBefore / (chars - 1));
                SpreadOver(h, firstChar, gapsHere + 1, share, &h->runs[r].width);
                firstChar += n;
            }
        } else if ((flags & kAnnotationFlushLeft) == 0) {
            h->firstGlyphX = leftover / 2;
        }
        break;
    }
    case 2: {
        const auto percent = static_cast<std::int16_t>(lc::LoadLE16(range + kAnnotationPercentAt));
        std::int32_t c = 0;
        for (std::int32_t r = 0; r < h->runCount; ++r) {
            std::int32_t slot = RunFirstSlot(h, r);
            const std::int32_t end = slot + h->runs[r].spec.runLength;
            while (slot < end) {
                const std::int32_t n = h->slotCounts[c];
                if (c + 1 < chars) {
                    const std::int32_t a = charAdvance(slot, r);
                    const std::int32_t wider = MulDivRound(a, 100 + percent, 100) - a;
                    h->advances[slot + n - 1] += wider;
                    h->runs[r].width += wider;
                }
                slot += n;
                ++c;
            }
        }
        h->firstGlyphX = (baseWidth - textWidth(0, h->runCount)) / 2;
        break;
    }
    case 3: {
        // Each mark's centre over its base character's centre.
        const std::int32_t markWidth = chars > 0 ? charAdvance(0, 0) : 0;
        h->firstGlyphX = marks.empty() ? 0 : (marks[0] - markWidth) / 2;
        std::int32_t slot = 0;
        for (std::int32_t k = 0; k < chars && run >= 0; ++k) {
            const std::int32_t n = h->slotCounts[k];
            const std::int32_t want =
                k + 1 < chars ? (marks[static_cast<std::size_t>(k)] +
                                 marks[static_cast<std::size_t>(k) + 1]) / 2
                              : marks[static_cast<std::size_t>(k)];
            const std::int32_t has = charAdvance(slot, 0);
            h->advances[slot + n - 1] += want - has;
            h->runs[0].width += want - has;
            slot += n;
        }
        break;
    }
    case 4: {
        const std::int32_t baseAscent = base->runs[baseRun].fontAscent;
        const std::int32_t secondRun = partChars[1] > 0 ? partRun[1] : h->runCount;
        std::int32_t firstChar = 0;
        for (int part = 0; part < 2; ++part) {
            const std::int32_t from = part == 0 ? 0 : secondRun;
            const std::int32_t to = part == 0 ? secondRun : h->runCount;
            if (from >= to)
                continue;
            for (std::int32_t r = from; r < to; ++r)
                h->runs[r].baselineShift =
                    static_cast<std::int16_t>(part == 0 ? -(baseAscent / 2) : 0);
            const std::int32_t leftover = baseWidth - textWidth(from, to);
            const std::int32_t n = partChars[part];
            if (n >= 2) {
                // Spread within the part, its last run taking what the others leave.
                std::int32_t taken = 0, c = firstChar;
                for (std::int32_t r = from; r < to; ++r) {
                    std::int32_t k = 0, s = 0;
                    while (s < h->runs[r].spec.runLength) {
                        s += h->slotCounts[c + k];
                        ++k;
                    }
                    const std::int32_t gapsBefore = c - firstChar;
                    const std::int32_t gapsHere = std::min(k, n - 1 - gapsBefore);
                    const std::int32_t share = static_cast<std::int32_t>(
                        std::int64_t{leftover} * (gapsBefore + gapsHere) / (n - 1) -
                        std::int64_t{leftover} * gapsBefore / (n - 1));
                    SpreadOver(h, c, gapsHere + 1, share, &h->runs[r].width);
                    taken += share;
                    c += k;
                }
            } else if (n == 1) {
                h->runs[from].xShift += leftover;
            }
            // The second line starts again at the base's left.
            if (part == 1)
                h->runs[from].xShift -= textWidth(0, from) + h->runs[0].xShift;
            firstChar += n;
        }
        break;
    }
    default:
        break;
    }
    h->spareSlots = h->slotCapacity - h->slotCount;
    UnlockLineImage(image);
    font->Widths()->Unlock();
    font->ReleaseUse();
    return image;
}

/*
 * Builds the built-in publication state record in memory and appends it to a stored list of such
 * records. The builder looks up the three service tables it needs, clears the record, and then
 * lets one helper per group of fields write its share, so a field that no helper writes stays 0.
 * Two process-wide locale switches, read from a resource, choose the paper and the measures; they
 * have to be read before the overloads without a switches argument are used, or those build letter
 * pages in inches. The append builds the whole record before it touches the list and takes the new
 * element out again when its block cannot be marked.
 */
#include "store/DefaultsRecord.h"

#include "store/services/DialogsServices.h"
#include "store/services/PostScriptServices.h"
#include "store/services/TextServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <cstring>

namespace {

// The locale record: RCDATA 3, five 16-bit words; word 1 metric, word 2 A4.
constexpr std::uint16_t kRcDataType = 10;
constexpr std::uint16_t kLocaleRecordId = 3;
// Six bytes are enough, because word 2 is the last one read.
constexpr DWORD kLocaleRecordMinSize = 3 * sizeof(std::uint16_t);

// The code page of the one script (Simplified Chinese, script 25) whose defaults leave bit 4
// of word 1422 clear.
constexpr std::uint32_t kSimplifiedChineseCodePage = 936;

// Resource strings of the table-of-contents and index texts.
constexpr std::uint32_t kTocTitleString = 10551;
constexpr std::uint32_t kTocSeparatorString = 10552;
constexpr std::uint32_t kIndexTitleString = 10553;
constexpr std::uint32_t kFirstIndexSeparatorString = 10554;

// Byte offsets inside the default type spec of the two words the preferences copy.
constexpr std::size_t kTypeSpecFontOffset = 2;
constexpr std::size_t kTypeSpecSizeOffset = 4;

LocaleSwitches& Switches()
{
    static LocaleSwitches switches;
    return switches;
}

// What the two locale switches decide. A4 sets the page; metric sets every other length and
// the units. L is the outside, top and bottom margin, M the inside margin.
struct PageMetrics {
    std::int16_t width;
    std::int16_t height;
    std::int16_t outsideMargin;
    std::int16_t insideMargin;
    std::int16_t standoff;
    std::uint16_t gutter;
    std::uint16_t unit;
    std::int32_t distance;
    std::uint16_t prefDistance;
};

// Lengths are twips, 1440 to the inch. Letter paper is 12240 by 15840, or 8.5 by 11 inches; A4 is
// 210 by 297 mm, rounded to 11906 by 16838. The paper does not depend on the measures: A4 without
// metric gives a width of 11906 with outside margins of 1080.
PageMetrics MetricsFor(LocaleSwitches switches)
{
    PageMetrics m{};
    m.width = switches.a4 ? 11906 : 12240;
    m.height = switches.a4 ? 16838 : 15840;
    if (switches.metric) {
        // Whole millimetres rounded to twips: 1134 is 20 mm, 1417 is 25 mm, 227 is 4 mm, 283 is 5
        // mm, 567 is 10 mm and 57 is 1 mm.
        m.outsideMargin = 1134;
        m.insideMargin = 1417;
        m.standoff = 227;
        m.gutter = 283;
        m.unit = 3;   // millimetres
        m.distance = 567;
        m.prefDistance = 57;
    } else {
        // Parts of an inch: 1080 is three quarters, 1440 a whole inch, 240 a sixth and 720 a half.
        m.outsideMargin = 1080;
        m.insideMargin = 1440;
        m.standoff = 240;
        m.gutter = 240;
        m.unit = 1;   // inches
        m.distance = 720;
        m.prefDistance = 14;
    }
    return m;
}

// Sets the four values as given: the ShortRect constructors reorder their arguments.
ShortRect MakeRect(int left, int top, int right, int bottom)
{
    // The narrowing loses nothing for the pages built here, whose largest coordinate is 12240
    // either way from the spine.
    ShortRect r;
    r.left = static_cast<std::int16_t>(left);
    r.top = static_cast<std::int16_t>(top);
    r.right = static_cast<std::int16_t>(right);
    r.bottom = static_cast<std::int16_t>(bottom);
    return r;
}

// A missing string leaves the field empty: the record was cleared before.
void CopyResString(std::uint32_t id, char* field, std::size_t size)
{
    if (lc::GetResString(0, id, field, static_cast<std::int32_t>(size)) == 0)
        field[0] = '\0';
}

void SetPageSetup(DEFAULTSREC* out, const PageMetrics& m)
{
    const int w = m.width;
    // Both heights are even, so the halves are exact: 7920 for letter and 8419 for A4.
    const int halfH = m.height / 2;
    const int l = m.outsideMargin;
    const int i = m.insideMargin;
    // A two-page spread with its spine at x = 0 and its vertical centre at y = 0.
    out->leftPage = MakeRect(-w, -halfH, 0, halfH);
    out->rightPage = MakeRect(0, -halfH, w, halfH);
    // The inside margin lies against the spine on both pages, so the two rectangles mirror each
    // other. Letter with inches gives -11160, -6840, -1440, 6840 on the left and 1440, -6840,
    // 11160, 6840 on the right.
    out->leftMargins = MakeRect(l - w, l - halfH, -i, halfH - l);
    out->rightMargins = MakeRect(i, l - halfH, w - l, halfH - l);
}

void SetListIds(DEFAULTSREC* out)
{
    // The -1 values have to be written out, because the cleared record holds 0 and only -1 means
    // that there is no list.
    out->pageListId = -1;
    out->masterListId = 0;
    out->storyListId = -1;
    out->fontListId = -1;
    out->linkListId = -1;
    out->pasteboardListId = -1;
    out->styleListId = -1;
    out->colorListId = -1;
    out->inkListId = -1;
    out->type46ListId = -1;
    out->type37ListId = -1;
    out->ruleSetListId = -1;
    out->bookListId = -1;
    out->indexTopicListId = -1;
    out->indexXrefListId = -1;
    out->indexStoryId = -1;
    out->tocStoryId = -1;
    out->transformListId = -1;
    out->type7ListId = -1;
    out->pdataListId = -1;
    out->layerListId = -1;
    out->printListId = -1;
    out->frameOptionsListId = -1;
    out->currentLayerKey = -1;
}

void SetObjectDefaults(DEFAULTSREC* out, const PageMetrics& m)
{
    out->lineWeight = 1280;
    out->lineColor = 3;   // black
    out->columnCount = 1;
    out->columnGutter = m.gutter;
    out->options958 = 0x01;
    out->textWrapOption = 1;
    out->textFlowOption = 8;
    for (int side = 0; side < 4; ++side)
        out->wrapStandoffs[side] = m.standoff;
    out->fillTint = 100;
    out->lineTint = 100;
    out->polygonSides = 6;
    out->polygonStarInset = 0;
    out->polygonWord = 1000;
    // The insets are 240 twips under either switch, unlike the standoffs above, which become 227
    // with metric measures.
    for (int side = 0; side < 4; ++side)
        out->frameInsets[side] = 240;
    constexpr std::uint16_t kFrameDefaults[8] = {0, 240, 0, 0, 0, 240, 0, 0};
    for (int k = 0; k < 8; ++k)
        out->frameDefaults[k] = kFrameDefaults[k];
    out->frameProportional = 1;
}

void SetTexts(DEFAULTSREC* out)
{
    out->importOption1284 = 1;
    out->importOption1286 = 1;
    out->importOption1288 = 1;
    CopyResString(kTocTitleString, out->tocTitle, sizeof out->tocTitle);
    CopyResString(kTocSeparatorString, out->tocSeparator, sizeof out->tocSeparator);
    out->indexOption1330 = 1;
    out->indexOption1332 = 1;
    out->indexOption1334 = 1;
    CopyResString(kIndexTitleString, out->indexTitle, sizeof out->indexTitle);
    out->indexOption1370 = 1;
    // The string ids run on with the index: separator 0 takes string 10554 and separator 5 takes
    // 10559, each cut to its own 8-byte field.
    for (std::uint32_t k = 0; k < 6; ++k)
        CopyResString(kFirstIndexSeparatorString + k, out->indexSeparators[k],
                      sizeof out->indexSeparators[k]);
    // Leaders 0-3: blank, dots, hyphens, low lines; the other 28 are empty.
    std::memcpy(out->tabLeaders, "  ..--__", 8);
}

void SetPreferences(DEFAULTSREC* out, const PageMetrics& m)
{
    // Bits 0 and 1 are among those set, so a new publication starts double-sided with facing
    // pages, as IsDoubleSided and IsFacing read it.
    out->options = 0x312F;
    out->pageCount = 1;
    // This is added to a page's index, so the page at index 0 is numbered 1.
    out->firstPageNumber = 1;
    // Bit 8 is kViewNonPrintingShown, so non-printing objects are shown at first.
    out->options916 = 0x0104;
    out->prefWord920 = 64;
    out->prefWord924 = 64;
    out->prefWord926 = 256;
    out->prefByte928 = 2;
    out->options1420 = 0x0A8F;
    // Bit 6, kDefaultsPasteKeepsLayers, is off in both cases; only bit 4 depends on the code page.
    out->options1422 = lc::GetSystemCodePage() == kSimplifiedChineseCodePage ? 0 : 0x0010;
    out->setupWord1424 = 400;
    out->prefWord1426 = 9;
    out->word1428 = 24;
    out->word1432 = 24;
    out->word2224 = 1;
    out->bookIndexOptions = 65;
    out->distance2234 = m.distance;
    out->distance2238 = m.distance;
    // These distances and the units below come from the same switch and have to agree: 57 twips
    // goes with millimetres, 14 with inches.
    out->prefDistance2242 = m.prefDistance;
    out->prefDistance2244 = m.prefDistance;
    out->unit2246 = m.unit;
    out->unit2248 = m.unit;
    out->guideOptions = 0x000E;
    out->word2340 = 20;
    out->horizontalUnit = m.unit;
    out->verticalUnit = m.unit;
    // 240 twips are 12 points, whichever unit the rulers use.
    out->verticalRulerStep = 240;
}

void SetInkSetup(DEFAULTSREC* out, const PostScriptServices& postscript)
{
    out->inkOptions = 0x001C;
    out->inkValue2308 = 5;
    out->inkValue2312 = 10;
    constexpr std::uint16_t kInkWords[5] = {100, 700, 239, 1000, 6500};
    for (int k = 0; k < 5; ++k)
        out->inkWords[k] = kInkWords[k];
    // The lookup writes to a local array because no pointer may be taken to a field of the packed
    // record; the values are copied in afterwards.
    std::uint16_t ink[4] = {0, 0, 0, 0};
    lc::IgnoreCode(postscript.getProcessInkDefaults(&ink[0], &ink[1], &ink[2], &ink[3]),
                   "a failed lookup leaves the four words 0");
    for (int k = 0; k < 4; ++k)
        out->processInkDefaults[k] = ink[k];
}

void SetTextSpecs(DEFAULTSREC* out, const TextServices& text, bool metric)
{
    // This has to run before the two reads below, which take the font number and size back out of
    // the type spec it fills. The preference copies therefore start equal to the spec.
    text.initDefaultSpecs(out->typeSpec, out->paraSpec, out->tabSpec, metric);
    out->prefFontNumber =
        static_cast<std::int16_t>(lc::LoadLE16(out->typeSpec + kTypeSpecFontOffset));
    out->prefTypeSize = lc::LoadLE16(out->typeSpec + kTypeSpecSizeOffset);
}

void CopyName(char* field, std::size_t size, const char* name)
{
    // Clearing first removes whatever the dialogs code left in the field. With the copy stopping
    // at size - 1, the last byte stays 0, so a 256-byte field holds at most 255 characters.
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

void SetTargetDeviceNames(DEFAULTSREC* out, const DialogsServices& dialogs)
{
    dialogs.getTargetDeviceNames(out);
    // Whatever the dialogs wrote must end inside its field before anyone reads it as a string.
    out->targetDevice[sizeof out->targetDevice - 1] = '\0';
    out->targetDriver[sizeof out->targetDriver - 1] = '\0';
    out->targetPort[sizeof out->targetPort - 1] = '\0';
    // An empty device name alone decides that there is no printer; the driver and port are then
    // replaced too, even if they were filled in.
    if (out->targetDevice[0] != '\0')
        return;
    // No printer known: the display, and the port the settings would name for no printer,
    // whose default stands here because no such setting exists on this platform.
    CopyName(out->targetDevice, sizeof out->targetDevice, "DISPLAY");
    CopyName(out->targetDriver, sizeof out->targetDriver, "DISPLAY");
    CopyName(out->targetPort, sizeof out->targetPort, "None");
}

}  // namespace

lc::ErrCode InitLocaleSwitches()
{
    // Resetting first means that every failure below leaves both switches off, even when an
    // earlier call had turned them on.
    Switches() = LocaleSwitches{};
    // The size is checked before loading because the copy below reads six bytes without looking at
    // the length.
    if (lc::GetResDataSize(kRcDataType, kLocaleRecordId) < kLocaleRecordMinSize)
        return lc::Fail(lc::kErrRefused);
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadResData(kRcDataType, kLocaleRecordId, &handle, &data);
        err != lc::kNoErr)
        return err;
    std::uint16_t words[3];
    // The words are copied out before the resource is freed, since the data belongs to the handle;
    // a byte copy also needs no alignment.
    std::memcpy(words, data, sizeof words);
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    Switches().metric = words[1] != 0;
    Switches().a4 = words[2] != 0;
    return lc::kNoErr;
}

LocaleSwitches GetLocaleSwitches()
{
    return Switches();
}

lc::ErrCode BuildDefaultsRecord(DEFAULTSREC* out, LocaleSwitches switches)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    // All three tables are looked up before the first write, which is what keeps the caller's
    // record untouched when one is missing.
    const TextServices* text = nullptr;
    if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
        return err;
    const PostScriptServices* postscript = nullptr;
    if (lc::ErrCode err = GetServices(&postscript); err != lc::kNoErr)
        return err;
    const DialogsServices* dialogs = nullptr;
    if (lc::ErrCode err = GetServices(&dialogs); err != lc::kNoErr)
        return err;
    // This must come before the helpers: they count on zeros in the fields and gaps they do not
    // write.
    std::memset(out, 0, sizeof *out);
    const PageMetrics m = MetricsFor(switches);
    SetListIds(out);
    SetPageSetup(out, m);
    SetPreferences(out, m);
    SetObjectDefaults(out, m);
    SetTextSpecs(out, *text, switches.metric);
    SetTexts(out);
    SetInkSetup(out, *postscript);
    // This runs last because the dialogs table receives the whole record, which by now has its
    // other values.
    SetTargetDeviceNames(out, *dialogs);
    return lc::kNoErr;
}

lc::ErrCode BuildDefaultsRecord(DEFAULTSREC* out)
{
    return BuildDefaultsRecord(out, GetLocaleSwitches());
}

lc::ErrCode AppendDefaultsRecord(HSTORELIST list)
{
    const StoreListFields* fields = FSGetListFields(list);
    if (!fields)
        return lc::Fail(lc::kErrBadHandle);
    // The two accepted sizes also bound the copy below, which never reads past the 2,474 bytes of
    // the local record.
    const std::size_t size = fields->elementSize;
    if (fields->type != kDefaultsRecordType ||
        (size != kDefaultsRecordSize && size != kDefaultsRecordSizePlain))
        return lc::Fail(kErrStoreWrongType);

    // The record is built on the stack before the list is touched, so a missing service returns
    // with nothing to undo. A full record is built even for a plain list, which then takes only
    // the front part.
    DEFAULTSREC record;
    if (lc::ErrCode err = BuildDefaultsRecord(&record); err != lc::kNoErr)
        return err;
    std::uint8_t* element = nullptr;
    // The new element comes back locked and has to be released on each path from here on.
    if (lc::ErrCode err = FSInsertElements(list, -2, 1, 1, &element); err != lc::kNoErr)
        return err;
    std::memcpy(element, &record, size);
    FSSetListChanged(list);
    if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list)); err != lc::kNoErr) {
        // The caller is told the append failed, so the list must not keep the record.
        const std::int32_t index = FSCurrentIndex(list);
        // The index is asked for while the new element is still the locked one; the lock is then
        // given up before the element is deleted.
        lc::IgnoreCode(FSReleaseElement(list), "the lock taken above");
        lc::IgnoreCode(FSChangeElements(list, 1, index, 1, 0, 0), "the first failure wins");
        return err;
    }
    return FSReleaseElement(list);
}

// The stored print record and the rules that derive it from a printer description.
#include "print/PrintRecord.h"

#include "print/PageRanges.h"
#include "print/PrintPages.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "store/DefaultsRecord.h"
#include "store/services/ColorServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Numbers of description lists for GetPPDList, a numbering separate from the keyword ids below.
constexpr std::int16_t kListDuplex = 0;
constexpr std::int16_t kListResolution = 1;
constexpr std::int16_t kListOutputBin = 3;

// Keyword ids of the main-keyword table that only this file asks for.
constexpr std::int16_t kIdPSVersion = 0;
constexpr std::int16_t kIdOutputOrder = 13;
constexpr std::int16_t kIdPageStackOrder = 14;
constexpr std::int16_t kIdManualFeed = 21;
constexpr std::int16_t kIdSeparations = 22;
constexpr std::int16_t kIdColorSepScreenAngle = 24;
constexpr std::int16_t kIdScreenFreq = 28;
constexpr std::int16_t kIdScreenAngle = 29;
constexpr std::int16_t kIdTTRasterizer = 32;
constexpr std::int16_t kIdVariablePaperSize = 40;
constexpr std::int16_t kIdLandscapeOrientation = 41;
constexpr std::int16_t kIdDefaultColorSpace = 56;

// The index is the ink number of GetProcessInkScreen; 0 to 3 also index the record's inkAngle and
// inkRuling.
constexpr const char* kInkNames[5] = {"ProcessCyan", "ProcessMagenta", "ProcessYellow",
                                      "ProcessBlack", "CustomColor"};

// The colour engine's state read by ApplyLanguageLevel just before it switches the engine off;
// ColourEngineWasOnForLevel1 hands it out.
bool g_engineWasOn = false;

// A null equals nothing, not even another null, so the result of a failed lookup can be compared
// without a test of its own.
bool Equal(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The first value of a keyword, or null.
const char* FirstValue(PPDView ppd, std::int16_t id)
{
    PPDVALUE value{};
    if (GetPPDValue(ppd, id, 0, &value) != lc::kNoErr)
        return nullptr;
    return PPDString(ppd, value.value);
}

bool HasValues(PPDView ppd, std::int16_t id)
{
    PPDVALUEARRAY values{};
    // A negative id counts as "no values", which lets the -1 of FindPPDOptionId be passed straight
    // in.
    return id >= 0 && GetPPDValueArray(ppd, id, &values) == lc::kNoErr && values.count > 0;
}

const char* DefaultName(PPDView ppd, std::int16_t id)
{
    PPDITEM item{};
    if (GetPPDDefaultChoice(ppd, id, &item) != lc::kNoErr)
        return nullptr;
    return PPDString(ppd, item.name);
}

bool IsChoice(PPDView ppd, std::int16_t id, const char* name)
{
    PPDITEM item{};
    // An empty name is refused before the search, so an unset record field does not count as a
    // valid choice.
    return name && *name && FindPPDListChoice(ppd, id, false, name, &item) == lc::kNoErr &&
           item.name;
}

// The value of the choice matched by index (when nonzero), else translation, else name.
const char* PaperValue(PPDView ppd, std::int16_t id, const char* paper, std::uint16_t index)
{
    // Index 0 means "no index given" here. An index without a value is not an error either: the
    // search goes on by text.
    PPDVALUE value{};
    if (index && GetPPDValue(ppd, id, index, &value) == lc::kNoErr && value.value)
        return PPDString(ppd, value.value);
    if (paper && *paper) {
        if (FindPPDChoice(ppd, id, true, paper, &value) == lc::kNoErr && value.value)
            return PPDString(ppd, value.value);
        if (FindPPDChoice(ppd, id, false, paper, &value) == lc::kNoErr && value.value)
            return PPDString(ppd, value.value);
    }
    return nullptr;
}

std::uint16_t PointsToTwips(double points, double limit, std::uint16_t above)
{
    // Written as a negation so that a NaN gives 0 as well, like zero and negative sizes.
    if (!(points > 0))
        return 0;
    if (points > limit)
        return above;
    // A point is 20 twips: 612 points give 12240. The callers' limit of 3276 points gives 65520,
    // which still fits 16 bits.
    return static_cast<std::uint16_t>(points * 20.0);
}

// The language level a LanguageLevel value names; 0 when it holds no number.
long LanguageLevelOf(const char* text)
{
    if (!text)
        return 0;
    // Reads the leading number, so "3" gives 3, and text without one gives 0, which the caller
    // treats as below Level 2.
    return std::strtol(text, nullptr, 10);
}

// Step 9: Level 2 and above count as Level 2; a lower level switches the colour engine off.
lc::ErrCode ApplyLanguageLevel(PPDView ppd, PRINTERCAPS* caps)
{
    // Cleared first, so that the bit of an earlier description does not outlive a change to one
    // without the keyword.
    caps->capFlags &= ~kCapLevel2;
    const char* level = FirstValue(ppd, kPPDLanguageLevel);
    // Without the keyword the printer counts as not Level 2, but the colour engine is left as it
    // is.
    if (!level)
        return lc::kNoErr;
    if (LanguageLevelOf(level) >= 2) {
        caps->capFlags |= kCapLevel2;
        return lc::kNoErr;
    }
    // Without the colour table (a developer tool) there is no engine to switch.
    const ColorServices* color = nullptr;
    if (GetServices(&color) != lc::kNoErr)
        return lc::kNoErr;
    // The state has to be read before the switch below, since afterwards it would be lost. A
    // failure of either call goes back to the caller and stops ApplyPPDDefaults at step 9.
    std::int16_t on = 0;
    if (lc::ErrCode err = color->getCmsState(&on); err != lc::kNoErr)
        return err;
    g_engineWasOn = on != 0;
    return color->setCmsState(0);
}

void ApplyPSVersion(PPDView ppd, PRINTERCAPS* caps)
{
    // These values stay when the keyword is missing or has no usable parentheses.
    caps->psVersion = 23.0;
    caps->psRevision = 0;
    const char* text = FirstValue(ppd, kIdPSVersion);
    if (!text)
        return;
    const char* open = std::strchr(text, '(');
    const char* close = open ? std::strchr(open, ')') : nullptr;
    if (!open || !close)
        return;
    const std::string inner(open + 1, close);
    // Blank parentheses must stop here: the scan below skips blanks and would take the revision
    // after them for the version.
    if (inner.find_first_not_of(" \t") == std::string::npos)
        return;
    double version = 0;
    long revision = 0;
    // The text in the parentheses and the text after them are joined for one scan: "(2017.801) 4"
    // becomes "2017.801  4", version 2017.801 and revision 4. With the version alone the revision
    // stays 0.
    const std::string rest = inner + " " + (close + 1);
    const int read = std::sscanf(rest.c_str(), "%lf %ld", &version, &revision);
    if (read >= 1)
        caps->psVersion = version;
    if (read == 2)
        caps->psRevision = static_cast<std::int32_t>(revision);
}

// Step 2: the paper.
lc::ErrCode ApplyPaper(PPDView ppd, const PrintDefaultsContext& context, PRINTREC* record)
{
    // A custom size, or a paper this description also offers, is the user's setting and is kept.
    // Step 1 has already dropped the custom bit where the printer has no custom sizes.
    const std::uint16_t colorFlags = record->colorFlags;
    if ((colorFlags & kColorCustomPaper) || IsChoice(ppd, kPPDPageSize, record->paperName))
        return lc::kNoErr;
    // Indexed by the publication's pageSizeKind; a null entry, or a kind of 10 and above, means no
    // preference and leaves the description's default.
    static constexpr const char* kCandidates[10] = {"Letter", "Legal", "Tabloid", "A3", "A4",
                                                    "A5",     nullptr, nullptr,   nullptr, "ISOB5"};
    const char* candidate =
        context.pageSizeKind < 10 ? kCandidates[context.pageSizeKind] : nullptr;
    SetRecordText(record->paperName, DefaultName(ppd, kPPDPageSize));
    if (candidate) {
        // A default that merely contains the wanted name is kept: "LetterSmall" satisfies "Letter"
        // and is not replaced by it.
        if (std::strstr(record->paperName, candidate))
            return lc::kNoErr;
        if (IsChoice(ppd, kPPDPageSize, candidate)) {
            SetRecordText(record->paperName, candidate);
            return lc::kNoErr;
        }
    }
    // Kind 9 has a second spelling, tried when "ISOB5" was neither part of the default nor a
    // choice.
    if (context.pageSizeKind == 9 && IsChoice(ppd, kPPDPageSize, "B5")) {
        SetRecordText(record->paperName, "B5");
    } else if (!record->paperName[0]) {
        PPDVALUEARRAY sizes{};
        if (lc::ErrCode err = GetPPDValueArray(ppd, kPPDPageSize, &sizes); err != lc::kNoErr)
            return err;
        // With no default and no preferred paper, the last paper listed is taken. The count is
        // tested first because count - 1 would wrap for an empty list.
        if (sizes.count) {
            PPDITEM last{};
            if (lc::ErrCode err = GetPPDListItem(ppd, kPPDListPaper,
                                                 static_cast<std::uint16_t>(sizes.count - 1), &last);
                err != lc::kNoErr)
                return err;
            SetRecordText(record->paperName, PPDString(ppd, last.name));
        }
    }
    return lc::kNoErr;
}

// Step 4: the screen set and the process inks' screens.
void ApplyScreens(PPDView ppd, PRINTREC* record)
{
    const std::string black = std::string("ProcessBlack") + record->screenSetSuffix;
    // A suffix this description knows for black keeps the stored angles and rulings untouched.
    // Black alone stands for the whole set.
    if (record->screenSetSuffix[0] && IsChoice(ppd, kPPDColorSepScreenFreq, black.c_str()))
        return;
    // The ink screens are about to be replaced by the description's, so the record may no longer
    // say that they were set.
    record->colorFlags = static_cast<std::uint16_t>(record->colorFlags & ~kColorScreensSet);
    // The default separation names the set, or else the first entry of the list. From its first
    // dot on it is the suffix: "ProcessBlack.133lpi.1200dpi" gives ".133lpi.1200dpi".
    const char* name = DefaultName(ppd, kPPDColorSep);
    PPDITEM first{};
    if (!name && GetPPDListItem(ppd, kPPDListColorSep, 0, &first) == lc::kNoErr)
        name = PPDString(ppd, first.name);
    const char* dot = name ? std::strchr(name, '.') : nullptr;
    SetRecordText(record->screenSetSuffix, dot);
    // Runs after the new suffix is stored, because the lookups join it to each ink name. Inks
    // without an entry get the fixed 45.0 and 60.0.
    for (int ink = 0; ink < 4; ++ink) {
        GetProcessInkScreen(ppd, record->screenSetSuffix, ink, record->inkAngle[ink],
                            kIdColorSepScreenAngle);
        GetProcessInkScreen(ppd, record->screenSetSuffix, ink, record->inkRuling[ink],
                            kPPDColorSepScreenFreq);
    }
}

// Step 15: the custom paper limits.
void ApplyCustomLimits(PPDView ppd, PRINTREC* record, PRINTERCAPS* caps)
{
    // The upper bound of one custom size parameter, in points. The value holds an order, a unit, a
    // minimum and a maximum, so "1 points 72 1224" gives 1224; a missing or incomplete entry gives
    // -1.
    auto maximum = [&](const char* which) -> double {
        PPDVALUE value{};
        if (FindPPDChoice(ppd, kPPDParamCustomPageSize, false, which, &value) != lc::kNoErr)
            return -1;
        const char* text = PPDString(ppd, value.value);
        short order = 0;
        char type[32] = {};
        float low = 0, high = 0;
        if (!text || std::sscanf(text, "%hd%31s%f%f", &order, type, &low, &high) != 4)
            return -1;
        return high;
    };
    // The -1 of a missing parameter and a maximum beyond `most` both become the cap; 1224 points
    // become 24480 twips.
    auto limit = [](double points, double most, std::uint16_t cap) {
        return points <= 0 || points > most ? cap : static_cast<std::uint16_t>(points * 20.0);
    };
    caps->maxCustomWidth = limit(maximum("Width"), 3276, kPaperMaxTwips);
    caps->maxCustomHeight = limit(maximum("Height"), 3276, kPaperMaxTwips);
    caps->maxCustomWidthOffset = limit(maximum("WidthOffset"), 3240, kOffsetMaxTwips);
    caps->maxCustomHeightOffset = kOffsetMaxTwips;
    caps->one = 1;
    // With a transverse sheet width and height change places, so each is held to the other's
    // maximum.
    const bool transverse = record->customTransverse != 0;
    const std::uint16_t widthMax = transverse ? caps->maxCustomHeight : caps->maxCustomWidth;
    const std::uint16_t heightMax = transverse ? caps->maxCustomWidth : caps->maxCustomHeight;
    record->customWidth = std::min<std::uint16_t>(record->customWidth, widthMax);
    record->customHeight = std::min<std::uint16_t>(record->customHeight, heightMax);
    // Added in 32 bits, since two 16-bit values could wrap and pass the test. An offset that does
    // not fit is dropped, not shortened: with a maximum of 24480, height 20000 and offset 5000
    // make 25000, and the offset becomes 0.
    if (std::uint32_t{record->customHeight} + record->customHeightOffset > heightMax)
        record->customHeightOffset = 0;
}

// The output file's name for the first page the job prints: in file mode 2 the first page of
// the first range (the last page with reverse order when all pages print), else page 0.
void NameFirstOutputFile(const PrintDefaultsContext& context, const PRINTREC& record,
                         PRINTERCAPS* caps)
{
    const std::uint16_t mode = record.fileFlags & kFileModeMask;
    // Also decides how many digits the page number in the name has: 12 pages from page 1 end at 12
    // and give two digits.
    const std::int16_t last = static_cast<std::int16_t>(context.firstPage + context.pageCount - 1);
    std::int16_t page = 0;
    if (mode == 2) {
        if (record.jobFlags & kJobAllPages) {
            page = (record.jobFlags & kJobReverse) ? last : context.firstPage;
        } else {
            // The copy has one byte more than the field, so the parser finds an end even in a full
            // one.
            char text[sizeof record.pageRanges + 1] = {};
            std::memcpy(text, record.pageRanges, sizeof record.pageRanges);
            std::int16_t to = 0;
            // The parser writes the start of the first range into `page`; when it finds none, the
            // page goes back to 0.
            if (ParseNextPageRange(text, context.firstPage, context.pageCount, true, 0, &page,
                                   &to) < 0)
                page = 0;
        }
    }
    const int kind = mode == 2 ? kPageFileEach : mode == 4 ? kPageFilePlates : 0;
    // Clears the whole field, so that nothing of a longer earlier name remains behind the new one.
    std::memset(caps->outputFile.path, 0, sizeof caps->outputFile.path);
    MakePageFileName(caps->outputFile.path, sizeof caps->outputFile.path, context.fileBase, last,
                     page, kind);
}

}  // namespace

const char* SidesOfJobFlags(std::uint16_t jobFlags)
{
    // The tumble bit counts only together with duplex; alone it still gives "one-sided".
    if ((jobFlags & kJobDuplex) == 0)
        return "one-sided";
    return (jobFlags & kJobTumble) != 0 ? "two-sided-short-edge" : "two-sided-long-edge";
}

void DefaultPrintRecord(const PrintRecordBasis& basis, PRINTREC* out)
{
    // The record is stored as raw bytes by SavePrintRecord, so padding and fields not set below
    // have to hold a defined value too.
    std::memset(out, 0, sizeof *out);
    out->jobFlags = kJobAllPages | kJobOddPages | kJobEvenPages | kJobOption400;
    if (!basis.stateBit2)
        out->jobFlags |= kJobOption8000;
    out->outputFlags = kOutputDefaults;
    out->fileFlags = 0x0010;
    if (lc::GetCurCodePage() == 1)
        out->fileFlags |= kFileCodePageOption;
    out->copies = 1;
    out->thumbnailsPerSheet = 16;
    // In twips, the unit of the paper sizes ReconcilePrintRecord compares it with: 1080 is 0.75
    // inch, 1134 is about 2 cm.
    out->tileOverlap = basis.metric ? 1134 : 1080;
    out->scale = 1000;
    // One page from page 5 gives "5"; four pages from page 3 give "3-6". A count of 0 or less is
    // written like one page.
    if (basis.pageCount <= 1)
        std::snprintf(out->pageRanges, sizeof out->pageRanges, "%d", basis.firstPage);
    else
        std::snprintf(out->pageRanges, sizeof out->pageRanges, "%d-%d", basis.firstPage,
                      basis.firstPage + basis.pageCount - 1);
    // -1 means no feature list; LoadFeatureSelections answers it with an empty result and no
    // error.
    out->featureListId = -1;
}

lc::ErrCode LoadPrintRecord(HSTORE store, const DEFAULTSREC* defaults,
                            const PrintRecordBasis& basis, PRINTREC* out)
{
    // Past this test `out` is filled on every path, with the stored record or with defaults, so a
    // caller may go on with it even after an error code.
    if (!defaults || !out)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t id = defaults->printListId;
    if (id == -1) {
        DefaultPrintRecord(basis, out);
        return lc::kNoErr;
    }
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr) {
        // The defaults are filled in, but the code is still returned, so the caller can tell a
        // list that does not open from a publication without one.
        DefaultPrintRecord(basis, out);
        return err;
    }
    // An empty list or a failed read counts as "no settings yet": defaults, and kNoErr.
    if (FSGetListElementCount(list) == 0 || FSReadBytes(list, 0, 1, out) != lc::kNoErr)
        DefaultPrintRecord(basis, out);
    lc::IgnoreCode(FSCloseList(list), "read only");
    return lc::kNoErr;
}

lc::ErrCode SavePrintRecord(HSTORE store, DEFAULTSREC* defaults, const PRINTREC* record)
{
    if (!defaults || !record)
        return lc::Fail(lc::kErrRefused);
    std::int16_t id = defaults->printListId;
    HSTORELIST list = 0;
    // An id that names no list (a record written without print settings) is as good as none:
    // the record gets a list of its own.
    lc::ErrCode opened = id == -1 ? kErrStoreNoList : FSOpenList(store, id, 1, &list);
    // Reached with id -1 or with an id the store does not know. Other failures to open do not
    // create a list, which would cut the publication off from its existing settings.
    if (opened == kErrStoreNoList) {
        if (lc::ErrCode err = FSNewList(store, kPrintRecordType, &id); err != lc::kNoErr) {
            defaults->printListId = -1;
            return err;
        }
        // Has to be noted in the defaults record, as this id is the one link from the publication
        // to its new list.
        defaults->printListId = id;
        opened = FSOpenList(store, id, 1, &list);
    }
    if (opened != lc::kNoErr)
        return opened;
    lc::ErrCode result = lc::kNoErr;
    // Element 0 is the print record. It is overwritten in place when there, else inserted; either
    // way `element` then points at the bytes to fill.
    std::uint8_t* element = FSGetListElementCount(list) ? FSLockElement(list, 0, 0) : nullptr;
    if (!element)
        result = FSInsertElements(list, 0, 1, 1, &element);
    if (result == lc::kNoErr && element) {
        std::memcpy(element, record, sizeof *record);
        // The block is marked while the element is still held, before the release and the close
        // below.
        result = FSMarkModified(FSGetListCurrentBlock(list));
        lc::IgnoreCode(FSReleaseElement(list), "written");
    }
    // The list is closed after a failure too, and the first error is the one reported.
    if (lc::ErrCode err = FSCloseList(list); result == lc::kNoErr)
        result = err;
    return result;
}

lc::ErrCode LoadFeatureSelections(HSTORE store, std::int16_t listId, std::vector<FEATURESEL>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    if (listId == -1)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode result = lc::kNoErr;
    // Elements are read as raw FEATURESEL structures, so a list with another element size must be
    // refused before the read: its bytes would overrun or be misplaced.
    if (FSGetListElementSize(list) != sizeof(FEATURESEL)) {
        result = lc::Fail(kErrStoreDamaged);
    } else {
        out->resize(FSGetListElementCount(list));
        if (!out->empty())
            result = FSReadBytes(list, 0, static_cast<std::uint32_t>(out->size()), out->data());
        // A failed read leaves no half-filled selections behind; the caller sees either all of
        // them or none.
        if (result != lc::kNoErr)
            out->clear();
    }
    lc::IgnoreCode(FSCloseList(list), "read only");
    return result;
}

lc::ErrCode SaveFeatureSelections(HSTORE store, std::int16_t* listId,
                                  std::span<const FEATURESEL> features)
{
    if (!listId)
        return lc::Fail(lc::kErrRefused);
    // The old list goes first. Its id is set to -1 right after the deletion, so a failure further
    // down does not leave the caller with the id of a deleted list.
    if (*listId != -1) {
        if (lc::ErrCode err = FSDeleteList(store, *listId); err != lc::kNoErr)
            return err;
        *listId = -1;
    }
    // No selections are stored as no list at all, so the id stays -1.
    if (features.empty())
        return lc::kNoErr;
    std::int16_t id = -1;
    if (lc::ErrCode err = FSNewList(store, kFeatureRecordType, &id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode result = FSOpenList(store, id, 1, &list);
    if (result == lc::kNoErr) {
        result = FSInsertBytes(list, -2, static_cast<std::uint32_t>(features.size()), 0,
                               features.data());
        if (lc::ErrCode err = FSCloseList(list); result == lc::kNoErr)
            result = err;
    }
    // The new id reaches the caller only after a complete write. Before that nothing refers to the
    // list, so it must be deleted here or it would stay in the store unused.
    if (result != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(store, id), "the list was never named");
        return result;
    }
    *listId = id;
    return lc::kNoErr;
}

std::int16_t FindPPDOptionId(PPDView ppd, const char* name)
{
    PPDLIST options{};
    if (!name || GetPPDList(ppd, kPPDOptionList, &options) != lc::kNoErr)
        return -1;
    // An option's keyword id is its place in the option list added to kPPDFirstOption: the third
    // option has kPPDFirstOption + 2. The id therefore holds for this description only and must
    // not be kept for another.
    for (std::uint16_t i = 0; i < options.count; ++i) {
        PPDITEM item{};
        if (GetPPDListItem(ppd, kPPDOptionList, i, &item) == lc::kNoErr &&
            Equal(PPDString(ppd, item.name), name))
            return static_cast<std::int16_t>(kPPDFirstOption + i);
    }
    return -1;
}

void GetPaperDimension(PPDView ppd, const char* paper, std::uint16_t index, std::uint16_t* width,
                       std::uint16_t* height)
{
    *width = *height = 0;
    // Both sizes remain 0 unless two numbers are read, and ApplyPPDDefaults takes a 0 as "paper
    // unknown". "612 792" gives 12240 by 15840 twips.
    const char* text = PaperValue(ppd, kPPDPaperDimension, paper, index);
    float w = 0, h = 0;
    if (!text || std::sscanf(text, "%f%f", &w, &h) != 2)
        return;
    *width = PointsToTwips(w, 3276, kPaperMaxTwips);
    *height = PointsToTwips(h, 3276, kPaperMaxTwips);
}

void GetImageableArea(PPDView ppd, const char* paper, std::uint16_t index, std::int16_t area[4])
{
    // The result is ordered left, top, right, bottom, while the description gives left, bottom,
    // right, top. "18 9 594 783" becomes 360, 15660, 11880, 180.
    area[0] = area[1] = area[2] = area[3] = 0;
    const char* text = PaperValue(ppd, kPPDImageableArea, paper, index);
    float llx = 0, lly = 0, urx = 0, ury = 0;
    if (!text || std::sscanf(text, "%f%f%f%f", &llx, &lly, &urx, &ury) != 4)
        return;
    // Clamped before the cast, because converting a float outside the range of the 16-bit type is
    // undefined. The upper bound is reached at about 1638 points.
    auto twips = [](float points) {
        return static_cast<std::int16_t>(std::clamp(points * 20.0f, -32768.0f, 32767.0f));
    };
    area[0] = twips(llx);
    area[1] = ury > 3276 ? static_cast<std::int16_t>(kPaperMaxTwips) : twips(ury);
    area[2] = urx > 3276 ? static_cast<std::int16_t>(kPaperMaxTwips) : twips(urx);
    area[3] = twips(lly);
}

void GetDefaultScreen(PPDView ppd, char angle[10], char ruling[10])
{
    const char* a = FirstValue(ppd, kIdScreenAngle);
    const char* r = FirstValue(ppd, kIdScreenFreq);
    // The buffers hold 10 bytes, so a longer value is cut to nine characters and its end mark.
    std::snprintf(angle, 10, "%s", a ? a : "45.0");
    std::snprintf(ruling, 10, "%s", r ? r : "60.0");
}

void GetProcessInkScreen(PPDView ppd, const char* suffix, int ink, char out[10],
                         std::int16_t keyword)
{
    // The fallback is written first, so an ink out of range or without an entry still leaves a
    // usable text in `out`.
    std::snprintf(out, 10, "%s", keyword == kPPDColorSepScreenFreq ? "60.0" : "45.0");
    if (ink < 0 || ink > 4)
        return;
    // Looks up the ink name with the suffix joined on, such as "ProcessCyan.133lpi"; a null suffix
    // means the bare name.
    auto valueOf = [&](int which) -> const char* {
        const std::string name = std::string(kInkNames[which]) + (suffix ? suffix : "");
        PPDVALUE value{};
        if (FindPPDChoice(ppd, keyword, false, name.c_str(), &value) != lc::kNoErr)
            return nullptr;
        return PPDString(ppd, value.value);
    };
    const char* text = valueOf(ink);
    // Spot colours (ink 4) without an entry of their own take the screen of black.
    if (!text && ink == 4)
        text = valueOf(3);
    if (text)
        std::snprintf(out, 10, "%s", text);
}

// The steps build on one another and must keep their order: the paper (2) needs the custom bit
// settled in 1, separations (11) need the resolution of 5 and the level of 9, and the sheet (14)
// and its limits (15) need the paper. kFileOptionsRead is cleared at the start and set at the very
// end, so a failure on the way leaves the defaults marked as not read, though record and caps are
// already partly changed.
lc::ErrCode ApplyPPDDefaults(PPDView ppd, const PrintDefaultsContext& context, PRINTREC* record,
                             PRINTERCAPS* caps)
{
    if (!ppd.base || !record || !caps)
        return lc::Fail(lc::kErrRefused);
    // 1. Custom page size.
    record->fileFlags = static_cast<std::uint16_t>(record->fileFlags & ~kFileOptionsRead);
    caps->capFlags &= ~kCapCustomPage;
    // When the description has this keyword its value decides alone, so "False" rules out custom
    // sizes even if CustomPageSize offers "True".
    if (const char* variable = FirstValue(ppd, kIdVariablePaperSize)) {
        if (Equal(variable, "True"))
            caps->capFlags |= kCapCustomPage;
    } else if (IsChoice(ppd, kPPDCustomPageSize, "True")) {
        caps->capFlags |= kCapCustomPage;
    }
    // Must happen before step 2, which keeps a record with the custom bit without looking for a
    // paper.
    if (!(caps->capFlags & kCapCustomPage))
        record->colorFlags = static_cast<std::uint16_t>(record->colorFlags & ~kColorCustomPaper);
    // 2. Paper.
    if (lc::ErrCode err = ApplyPaper(ppd, context, record); err != lc::kNoErr)
        return err;
    // 3, 4. Screens.
    if (!(record->colorFlags & kColorScreenDefaults))
        GetDefaultScreen(ppd, record->defaultAngle, record->defaultRuling);
    // Not tied to kColorScreenDefaults, which guards just the default screen above; the ink
    // screens depend on whether the stored suffix is known.
    ApplyScreens(ppd, record);
    // 5. Resolution.
    short resolution = 0;
    // The scan stops at the first character that is no digit, so "600dpi" and "600x1200dpi" both
    // give 600. The order is the default choice, then DefaultResolution, then 300.
    const char* chosen = DefaultName(ppd, kPPDResolution);
    const char* first = FirstValue(ppd, kPPDDefaultResolution);
    if (!((chosen && std::sscanf(chosen, "%hd", &resolution) == 1) ||
          (first && std::sscanf(first, "%hd", &resolution) == 1)))
        resolution = 300;
    record->resolution = resolution;
    // 6, 7. Input slot and manual feed.
    if (!IsChoice(ppd, kPPDInputSlot, record->inputSlot))
        SetRecordText(record->inputSlot, DefaultName(ppd, kPPDInputSlot));
    char manual[64] = {};
    // Manual feed is shown as an input slot of its own, so its name replaces whatever slot was
    // chosen before.
    auto setManualSlot = [&] {
        if (lc::GetResString(0, kManualFeedSlotString, manual, sizeof manual) == 0)
            std::strcpy(manual, "Manual Feed");
        SetRecordText(record->inputSlot, manual);
    };
    // A description whose default is manual feed switches it on, even if the record did not ask
    // for it.
    if (Equal(DefaultName(ppd, kIdManualFeed), "True")) {
        record->colorFlags |= kColorManualFeed;
        setManualSlot();
    }
    caps->capFlags &= ~kCapManualFeed;
    if (HasValues(ppd, kIdManualFeed)) {
        caps->capFlags |= kCapManualFeed;
        // Covers a record that already had manual feed on. The slot check above may have replaced
        // its name with the default slot, so it is written again.
        if (record->colorFlags & kColorManualFeed)
            setManualSlot();
    }
    std::int16_t manualList = 0;
    // A description without a ManualFeed list cannot offer the setting, so a bit carried over from
    // another printer is taken back.
    if (GetPPDKeywordList(ppd, kIdManualFeed, &manualList) != lc::kNoErr)
        record->colorFlags = static_cast<std::uint16_t>(record->colorFlags & ~kColorManualFeed);
    // 8. Colour device.
    caps->capFlags &= ~kCapColor;
    if (Equal(FirstValue(ppd, kPPDColorDevice), "True"))
        caps->capFlags |= kCapColor;
    // 9. Language level.
    if (lc::ErrCode err = ApplyLanguageLevel(ppd, caps); err != lc::kNoErr)
        return err;
    // 10. PostScript version.
    ApplyPSVersion(ppd, caps);
    // 11. Separations.
    caps->capFlags &= ~kCapSeparations;
    // True for a description with separations of its own, and for a Level 2 printer with custom
    // page sizes at 1200 dpi or more: such a device at 2540 dpi qualifies, at 600 dpi it does not.
    if (HasValues(ppd, kIdSeparations) ||
        ((caps->capFlags & kCapLevel2) &&
         (HasValues(ppd, kPPDCustomPageSize) || HasValues(ppd, kIdVariablePaperSize)) &&
         record->resolution >= 1200))
        caps->capFlags |= kCapSeparations;
    if (!(caps->capFlags & kCapSeparations))
        record->colorFlags = static_cast<std::uint16_t>(record->colorFlags & ~kColorOption200);
    // 12. Colour mode.
    if (!(record->colorFlags & kColorModeChosen)) {
        // Runs only while no mode was chosen explicitly, so changing the printer does not
        // overwrite a chosen one. The mask is cleared first, which makes the outcome depend on the
        // new description alone.
        record->colorFlags = static_cast<std::uint16_t>(record->colorFlags & ~kColorModeMask);
        if (Equal(FirstValue(ppd, kIdDefaultColorSpace), "RGB"))
            record->colorFlags |= 0x1000;
    }
    // 13. Capabilities.
    caps->capFlags &= ~(kCapCollate | kCapNormalOrder | kCapPlus90 | kCapAccept68K | kCapType42);
    // Normal order is assumed here and taken back below when the default OutputOrder is "Reverse".
    caps->capFlags |= kCapCopies | kCapNormalOrder | kCapOption200;
    // Collate has no fixed keyword id and is looked up among the options; without it the lookup
    // gives -1 and the bit stays clear.
    if (HasValues(ppd, FindPPDOptionId(ppd, "Collate")))
        caps->capFlags |= kCapCollate;
    if (Equal(DefaultName(ppd, kIdOutputOrder), "Reverse"))
        caps->capFlags &= ~kCapNormalOrder;
    if (Equal(FirstValue(ppd, kIdLandscapeOrientation), "Plus90"))
        caps->capFlags |= kCapPlus90;
    if (const char* raster = FirstValue(ppd, kIdTTRasterizer)) {
        if (Equal(raster, "Accept68K"))
            caps->capFlags |= kCapAccept68K;
        else if (Equal(raster, "Type42"))
            caps->capFlags |= kCapType42;
    }
    // 14. The sheet.
    if (record->colorFlags & kColorCustomPaper) {
        // A custom sheet has no listed imageable area, so the whole sheet counts as printable.
        caps->paperWidth = record->customWidth;
        caps->paperHeight = record->customHeight;
        caps->areaLeft = caps->areaBottom = 0;
        caps->areaRight = static_cast<std::int16_t>(caps->paperWidth);
        caps->areaTop = static_cast<std::int16_t>(caps->paperHeight);
    } else {
        GetPaperDimension(ppd, record->paperName, 0, &caps->paperWidth, &caps->paperHeight);
        // Without a size there is no sheet to lay pages out on. The return leaves kFileOptionsRead
        // clear, so the defaults still count as not read.
        if (!caps->paperWidth || !caps->paperHeight)
            return kErrPPDNoPaper;
        std::int16_t area[4];
        GetImageableArea(ppd, record->paperName, 0, area);
        // GetImageableArea leaves zeros when the description has no entry for the paper. A top or
        // right edge of 0 would mean an empty area, so the whole sheet is used instead.
        if (!area[1] || !area[2]) {
            area[0] = area[3] = 0;
            area[2] = static_cast<std::int16_t>(caps->paperWidth);
            area[1] = static_cast<std::int16_t>(caps->paperHeight);
        }
        caps->areaLeft = area[0];
        caps->areaTop = area[1];
        caps->areaRight = area[2];
        caps->areaBottom = area[3];
    }
    // 15. Custom paper limits.
    if (caps->capFlags & kCapCustomPage)
        ApplyCustomLimits(ppd, record, caps);
    // 16. The output file: named for the first page printed.
    if (record->fileFlags & kFileToFile)
        NameFirstOutputFile(context, *record, caps);
    // 17.
    record->fileFlags |= kFileOptionsRead;
    return lc::kNoErr;
}

bool ColourEngineWasOnForLevel1() { return g_engineWasOn; }

// Works in two stages: the stored selections first change record and caps directly, then the flag
// words are trimmed in local copies and written back together at the end. The later steps read
// what the earlier ones left, so their order decides which of two conflicting settings wins.
void ReconcilePrintRecord(PPDView ppd, std::span<const FEATURESEL> features,
                          std::uint16_t defaultsWord30, PRINTREC* record, PRINTERCAPS* caps)
{
    // Gives the stored choice of an option, or null when the list lacks it. An empty choice is not
    // null and means "none selected". The comparison is bounded by the field's size.
    auto stored = [&](const char* keyword) -> const char* {
        for (const FEATURESEL& f : features)
            if (std::strncmp(f.keyword, keyword, sizeof f.keyword) == 0)
                return f.choice;
        return nullptr;
    };
    const bool postScript = record->jobFlags & kJobPostScript;
    // 1. Stored selections of the description's options.
    if (postScript && !features.empty() && ppd.base) {
        PPDLIST list{};
        // With a single resolution there is nothing to choose, so the value from ApplyPPDDefaults
        // stays.
        if (GetPPDList(ppd, kListResolution, &list) == lc::kNoErr && list.count > 1)
            if (const char* choice = stored("Resolution")) {
                short dpi = 0;
                if (std::sscanf(choice, "%hd", &dpi) == 1)
                    record->resolution = dpi;
            }
        if (GetPPDList(ppd, kListDuplex, &list) == lc::kNoErr)
            if (const char* choice = stored("Duplex")) {
                // The stored Duplex option is what proves that the printer can print two-sided.
                // Step 2 relies on these bits and clears duplex and tumble when they are missing.
                caps->capFlags |= kCapDuplex | kCapTumble;
                // "DuplexNoTumble" sets duplex and clears tumble, "DuplexTumble" sets both, and
                // "None" or an empty choice clears both.
                if (choice[0] && std::strcmp(choice, "None") != 0)
                    record->jobFlags |= kJobDuplex;
                else
                    record->jobFlags = static_cast<std::uint16_t>(record->jobFlags & ~kJobDuplex);
                if (std::strcmp(choice, "DuplexTumble") == 0)
                    record->jobFlags |= kJobTumble;
                else
                    record->jobFlags = static_cast<std::uint16_t>(record->jobFlags & ~kJobTumble);
            }
        if (GetPPDList(ppd, kListOutputBin, &list) == lc::kNoErr)
            if (const char* choice = stored("OutputBin")) {
                PPDVALUE order{};
                // The page order can depend on the bin. A bin without a PageStackOrder value
                // leaves the order that OutputOrder gave in ApplyPPDDefaults.
                if (FindPPDChoice(ppd, kIdPageStackOrder, false, choice, &order) == lc::kNoErr &&
                    order.value) {
                    if (Equal(PPDString(ppd, order.value), "Reverse"))
                        caps->capFlags &= ~kCapNormalOrder;
                    else
                        caps->capFlags |= kCapNormalOrder;
                }
            }
    }
    auto clear = [](std::uint16_t& flags, std::uint16_t bits) {
        flags = static_cast<std::uint16_t>(flags & ~bits);
    };
    // Copied after step 1, which writes to the record itself; copies taken earlier would undo its
    // duplex bits on the way back.
    std::uint16_t job = record->jobFlags, output = record->outputFlags, file = record->fileFlags,
                  color = record->colorFlags;
    // 2. What the printer cannot do.
    if (!(caps->capFlags & kCapManualFeed))
        clear(color, kColorManualFeed);
    if (!(caps->capFlags & kCapDuplex))
        clear(job, kJobDuplex | kJobTumble);
    if (!(caps->capFlags & kCapTumble))
        clear(job, kJobTumble);
    if (!(caps->capFlags & kCapCustomPage))
        clear(color, kColorCustomPaper);
    // Later steps do not change this bit, so the answer holds to the end of the function.
    const bool toFile = file & kFileToFile;
    // 3.
    if (postScript && !toFile)
        clear(file, kFileOption40);
    // Two-sided printing needs the fronts and the backs, so a limit to odd or even pages is
    // lifted.
    if (job & kJobDuplex)
        job |= kJobOddPages | kJobEvenPages;
    // 4. Tiling.
    if (job & kJobTiling) {
        // Tiling wins over thumbnails: the bit is gone before step 5 tests it.
        clear(job, kJobThumbnails);
        clear(file, kFileSpreads);
        if (!(job & kJobManualTiling)) {
            // Half the shorter side is the limit: a sheet of 12240 by 15840 twips allows an
            // overlap of up to 6120. Manual tiling keeps its value.
            const int half = std::min(caps->paperWidth, caps->paperHeight) / 2;
            if (record->tileOverlap > half)
                record->tileOverlap = static_cast<std::int16_t>(half);
        }
    }
    // 5. Thumbnails.
    if (job & kJobThumbnails) {
        // Set before the test below, so that the option depending on composite output survives for
        // thumbnails.
        output |= kOutputComposite;
        clear(file, kFileSpreads);
    }
    if (!(output & kOutputComposite))
        clear(output, kOutputCompositeOption);
    if (postScript && toFile)
        caps->capFlags &= ~kCapOption40;
    // 6. One plain page image per file.
    const std::uint16_t mode = file & kFileModeMask;
    if (postScript && toFile && (mode == 2 || mode == 4)) {
        // Full size, the same value a new record starts with. Each file holds a single page as it
        // is, so scaling, tiling, thumbnails, page options and extra copies are all undone.
        record->scale = 1000;
        clear(file, 0x0008);
        clear(job, kJobTiling | kJobThumbnails);
        clear(output, kOutputPageOptions);
        // The file mode goes through every page of the job, so the odd or even limit is lifted
        // here as well.
        job |= kJobOddPages | kJobEvenPages;
        output |= kOutputComposite;
        record->copies = 1;
        if (mode == 2) {
            clear(color, kColorOption08);
            clear(file, kFileSpreads);
        } else {
            color |= kColorOption10;
            // Mode 4 drops this option although composite output was just set; in mode 2 it stays
            // as the test after step 5 left it.
            clear(output, kOutputCompositeOption);
            caps->capFlags |= kCapNormalOrder;
        }
    }
    // 7.
    if (defaultsWord30 == 0xFFFF) {
        clear(job, kJobBookList);
        job |= kJobOption400;
    }
    // Repeats the rule of step 11, because the record may have had the option switched on since
    // the description was read.
    if (postScript && !(caps->capFlags & kCapSeparations))
        clear(color, kColorOption200);
    record->jobFlags = job;
    record->outputFlags = output;
    record->fileFlags = file;
    record->colorFlags = color;
}

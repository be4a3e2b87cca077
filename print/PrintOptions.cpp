// The working copy of the print settings.
#include "print/PrintOptions.h"

#include "print/PPDCatalogue.h"
#include "print/PPDParser.h"

#include "print/PrintDevice.h"
#include "print/PrinterList.h"

#include "platform/memory/Memory.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <strings.h>

namespace {

// Bit 2 of the publication state's first word.
constexpr std::uint16_t kDefaultsStateBit2 = 0x0004;

// Two devices count as the same only when device, driver and port names all agree, ignoring case.
// Each comparison is bounded by its field's size, so a name that fills its field without a
// terminator is still compared correctly.
bool SameNames(const PRINTERDEV& a, const PRINTERDEV& b)
{
    return strncasecmp(a.device, b.device, sizeof a.device) == 0 &&
           strncasecmp(a.driver, b.driver, sizeof a.driver) == 0 &&
           strncasecmp(a.port, b.port, sizeof a.port) == 0;
}

// The system's default printer, else the first one listed, else the built-in File printer.
void DefaultPrinter(PRINTERDEV* out)
{
    ChooseDefaultPrinter(out);
    if (out->device[0] != '\0')
        return;
    std::uint32_t list = 0;
    void* data = nullptr;
    if (GetPrinterList(&list, 0) == lc::kNoErr && VMLockHandle(list, &data) == lc::kNoErr) {
        // The locked block starts with a PRINTERDEV, so copying one structure from its head takes
        // the first listed printer.
        std::memcpy(out, data, sizeof *out);
        lc::IgnoreCode(VMUnlockHandle(list), "locked above");
    }
    // Disposal tests the handle instead of the code above, so a list that was made but could not
    // be locked is released too.
    if (list)
        lc::IgnoreCode(VMDisposeHandle(list), "made above");
    if (out->device[0] == '\0')
        *out = FilePrinter();
}

// Without the shell services the alert is silently dropped, so callers also have to record the
// condition in their return code or state.
void ShowPrintAlert(std::int16_t alert, lc::ErrCode reason)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(alert, reason);
}

}  // namespace

// This form works on its own record, caps and device, so edits stay inside the object until Commit
// saves them.
PrintOptions::PrintOptions(const PRINTREC* record, bool forCommand, HSTORE store,
                           DEFAULTSREC* defaults, const PrintRecordBasis& basis,
                           const char* fileBase)
    : m_record(m_ownRecord), m_caps(m_ownCaps), m_device(m_ownDevice), m_store(store),
      m_defaults(defaults), m_forCommand(forCommand), m_basis(basis),
      m_fileBase(fileBase ? fileBase : ""), m_hasFileBase(fileBase != nullptr)
{
    Start(record);
}

// Each part the caller supplies is edited in place through a reference, and each missing one is
// replaced by this object's own. Whatever the block supplies must therefore outlive the object.
PrintOptions::PrintOptions(PrintSettingsBlock& shared, bool forCommand, HSTORE store,
                           DEFAULTSREC* defaults, const PrintRecordBasis& basis,
                           const char* fileBase)
    : m_record(shared.record ? *shared.record : m_ownRecord),
      m_caps(shared.caps ? *shared.caps : m_ownCaps),
      m_device(shared.device ? *shared.device : m_ownDevice), m_store(store),
      m_defaults(defaults), m_forCommand(forCommand), m_basis(basis),
      m_fileBase(fileBase ? fileBase : ""), m_hasFileBase(fileBase != nullptr)
{
    // This has to be read before the next line fills shared.record, after which a missing record
    // could no longer be told from a given one, and Start would skip loading the stored settings.
    const bool recordGiven = shared.record != nullptr;
    shared.record = &m_record;
    shared.caps = &m_caps;
    shared.device = &m_device;
    Start(recordGiven ? &m_record : nullptr);
    shared.options = this;
}

// The record comes from the caller, else from the publication's defaults, else from the built-in
// settings. Opening the printer may fail here without failing construction: m_isPostScript is then
// false, and callers learn of it through EnsureCmdPrinter or CheckTargetPrinter.
void PrintOptions::Start(const PRINTREC* record)
{
    if (record) {
        // The sharing constructor passes m_record itself, which needs no copy.
        if (record != &m_record)
            m_record = *record;
    } else if (!m_defaults ||
               LoadPrintRecord(m_store, m_defaults, m_basis, &m_record) != lc::kNoErr) {
        DefaultPrintRecord(m_basis, &m_record);
    }
    // With the flag cleared, the next TryDescription applies the description's defaults even when
    // the record already names that description.
    m_record.fileFlags = static_cast<std::uint16_t>(m_record.fileFlags & ~kFileOptionsRead);
    if (m_defaults)
        SetPPDDisplayByFileName((m_defaults->options1420 & kDefaultsPPDByFileName) != 0);
    CheckTargetPrinter();
}

PrintOptions::~PrintOptions()
{
    ClosePrintDevice();
    // m_ppd.base doubles as the mark that this object holds the cached description, so a path that
    // unlocks it early must also clear m_ppd, as TryDescription does.
    if (m_ppd.base)
        UnlockCachedPPD();
}

// A null device means the current one, or the default printer when none is set yet. A device that
// will not open still replaces m_device. A printer without PostScript is no error here: the call
// returns kNoErr, and m_isPostScript carries the answer.
lc::ErrCode PrintOptions::SetTargetPrinter(const PRINTERDEV* device)
{
    // Reopening is skipped only when the names match and a device is really open. m_isPostScript
    // then keeps the value from the earlier open.
    if (device && device->device[0] != '\0' && SameNames(*device, m_device) &&
        CurrentPrintDevice())
        return lc::kNoErr;
    if (device)
        m_device = *device;
    else if (m_device.device[0] == '\0')
        DefaultPrinter(&m_device);
    if (lc::ErrCode err = OpenPrintDevice(m_device); err != lc::kNoErr) {
        m_isPostScript = false;
        return err;
    }
    // Starting from 0 gives the tests below a defined value even if the driver kind cannot be
    // determined, since that code is ignored.
    std::int16_t kind = 0;
    lc::IgnoreCode(DetermineDriverKind(&kind, false), "the device is open");
    m_isPostScript = kind == kDriverPostScript;
    if (kind == kDriverPostScriptThroughDriver && !m_forCommand)
        ShowPrintAlert(kAlertPrinterNotPostScript, kErrPrinterNotPostScript);
    // PostScript output depends on a printer description, so with no description files the printer
    // is treated as not PostScript, though the device stays open.
    if (m_isPostScript && NoPPDFiles()) {
        ShowPrintAlert(kAlertNoDescriptions, kErrNoPPDDirectory);
        m_isPostScript = false;
    }
    return lc::kNoErr;
}

bool PrintOptions::CheckTargetPrinter()
{
    return SetTargetPrinter(nullptr) == lc::kNoErr;
}

// Commands and printers without PostScript need just an open device. Otherwise a description must
// be found as well, and every failure is reported as kErrNoCmdPrinter.
lc::ErrCode PrintOptions::EnsureCmdPrinter()
{
    if (!m_isPostScript || m_forCommand)
        return OpenPrintDevice(m_device) == lc::kNoErr ? lc::kNoErr : kErrNoCmdPrinter;
    m_record.fileFlags = static_cast<std::uint16_t>(m_record.fileFlags & ~kFileOptionsRead);
    // Both positions are -1, so the choice falls to the description named in the record, and the
    // feature list is rebuilt even if that name stays the same.
    return SelectPrinterDescription(-1, -1, true) < 0 ? kErrNoCmdPrinter : lc::kNoErr;
}

// Loads the description at a catalogue position and makes it current. The record's ppdName and
// m_ppdPosition change only after every step has succeeded, so SelectPrinterDescription can go on
// to another candidate after a false.
bool PrintOptions::TryDescription(int position)
{
    const PPDCATENTRY* entry = GetPPDEntry(position);
    if (!entry)
        return false;
    const std::string path = MakePPDFilePath(entry->fileName);
    const std::uint8_t* base = nullptr;
    if (path.empty() || GetCachedPPD(path.c_str(), &base) != lc::kNoErr)
        return false;
    PPDView view;
    if (GetCachedPPDView(&view) != lc::kNoErr)
        return false;
    m_ppd = view;
    // A different description brings its own defaults, even when the record's options were already
    // read. The name is compared over the field's width because it need not be terminated.
    const bool other = std::strncmp(entry->nickName, m_record.ppdName, sizeof m_record.ppdName) != 0;
    if (!(m_record.fileFlags & kFileOptionsRead) || other) {
        PrintDefaultsContext context;
        if (m_defaults)
            context.pageSizeKind = m_defaults->setupWord54;
        context.fileBase = m_hasFileBase ? m_fileBase.c_str() : nullptr;
        context.firstPage = m_basis.firstPage;
        context.pageCount = m_basis.pageCount;
        if (ApplyPPDDefaults(m_ppd, context, &m_record, &m_caps) != lc::kNoErr) {
            // The view is cleared together with the unlock; otherwise the destructor would see a
            // base and unlock a second time.
            UnlockCachedPPD();
            m_ppd = {};
            return false;
        }
    }
    SetRecordText(m_record.ppdName, entry->nickName);
    m_ppdPosition = position;
    return true;
}

// Tries `first`, then `second`, then the description the record named on entry, and returns the
// position used or -1. With 4 and 2, where 4 fails to load, the result is 2; negative positions
// are passed over.
int PrintOptions::SelectPrinterDescription(int first, int second, bool rebuild)
{
    // TryDescription overwrites ppdName, so the old name is kept for the fallback search and for
    // detecting a change. The extra zero byte terminates a name that fills the whole field.
    char before[sizeof m_record.ppdName + 1] = {};
    std::memcpy(before, m_record.ppdName, sizeof m_record.ppdName);
    if (EnsurePPDCatalogue(false) < 0)
        return -1;
    int chosen = -1;
    for (const int position : {first, second})
        if (chosen < 0 && position >= 0 && TryDescription(position))
            chosen = position;
    if (chosen < 0) {
        const int named = FindPPDByNickName(before);
        if (named < 0 || !TryDescription(named))
            return -1;
        chosen = named;
    }
    RememberCurrentPPD(chosen);
    // Feature selections belong to one description, so a changed name forces a new list and clears
    // kColorScreenDefaults. With the same name, the list and any choices made in it survive unless
    // the caller asks for a rebuild.
    if (std::strncmp(before, m_record.ppdName, sizeof m_record.ppdName) != 0) {
        BuildFeatureList();
        m_record.colorFlags = static_cast<std::uint16_t>(m_record.colorFlags & ~kColorScreenDefaults);
    } else if (rebuild) {
        BuildFeatureList();
    }
    return chosen;
}

// Fills m_features from the stored selections when asked and the record has a list id (-1 means
// none), else from the current description. The list is emptied first, so each early return leaves
// no selections.
void PrintOptions::BuildFeatureList(bool fromStore)
{
    m_features.clear();
    if (fromStore && m_record.featureListId != -1) {
        lc::IgnoreCode(LoadFeatureSelections(m_store, m_record.featureListId, &m_features),
                       "none read: none selected");
        return;
    }
    PPDLIST options{};
    if (!m_ppd.base || GetPPDList(m_ppd, kPPDOptionList, &options) != lc::kNoErr)
        return;
    const bool remembered = SelectPPDOptionList(m_ppdPosition) == 0;
    for (std::uint16_t n = 0; n < options.count; ++n) {
        PPDITEM option{};
        // Unreadable or unnamed options are skipped, so a position in m_features can be lower than
        // the option's number n. Selections are therefore looked up by keyword, as in
        // SetFeatureChoice.
        if (GetPPDListItem(m_ppd, kPPDOptionList, n, &option) != lc::kNoErr || !option.name)
            continue;
        FEATURESEL f{};
        SetRecordText(f.keyword, PPDString(m_ppd, option.name));
        const std::int16_t id = OptionKeywordId(n);
        const std::uint16_t kind = GetPPDKeywordKind(m_ppd, id);
        std::int16_t listId = 0;
        PPDLIST choices{};
        // The nonzero count is required by the index arithmetic below, which subtracts 1 from it.
        if (kind == 2 && GetPPDKeywordList(m_ppd, id, &listId) == lc::kNoErr &&
            GetPPDList(m_ppd, listId, &choices) == lc::kNoErr && choices.count) {
            // The value remembered for this description counts from the last choice; without
            // one, or past the first choice, the last choice.
            std::uint16_t fromEnd = 0;
            if (!remembered || GetPPDOption(n, &fromEnd) != lc::kNoErr || fromEnd >= choices.count)
                fromEnd = 0;
            PPDITEM choice{};
            // With 5 choices, a remembered value of 1 gives index 5 - 1 - 1 = 3. A remembered 5 is
            // out of range, was reset to 0 above, and gives index 4, the last choice.
            if (GetPPDListItem(m_ppd, listId, static_cast<std::uint16_t>(choices.count - 1 - fromEnd),
                               &choice) == lc::kNoErr)
                SetRecordText(f.choice, PPDString(m_ppd, choice.name));
        } else if (kind == 1) {
            PPDITEM def{};
            if (GetPPDDefaultChoice(m_ppd, id, &def) == lc::kNoErr && def.name)
                SetRecordText(f.choice, def.translation ? PPDString(m_ppd, def.translation)
                                                  : PPDString(m_ppd, def.name));
        }
        // An option for which no choice was found is still listed, with an empty choice, so that
        // SetFeatureChoice can fill it in later.
        m_features.push_back(f);
    }
}

// Without defaults there is nowhere to save, so the call stops after the optional reconciling and
// reports success. The first failing save ends the commit and its code is returned.
lc::ErrCode PrintOptions::Commit(bool reconcile)
{
    if (reconcile)
        ReconcilePrintRecord(m_ppd, m_features, m_defaults ? static_cast<std::uint16_t>(m_defaults->bookListId) : std::uint16_t{0},
                             &m_record, &m_caps);
    if (!m_defaults)
        return lc::kNoErr;
    // The selections go first because saving them is given the address of the record's
    // featureListId. The record saved afterwards then carries the id that belongs to them.
    if (m_isPostScript && !m_forCommand)
        if (lc::ErrCode err = StoreFeatureSelections(); err != lc::kNoErr)
            return err;
    return SavePrintRecord(m_store, m_defaults, &m_record);
}

// Returns -1 without a description or a named option n.
std::int16_t PrintOptions::OptionKeywordId(std::uint16_t n) const
{
    PPDITEM option{};
    if (!m_ppd.base || GetPPDListItem(m_ppd, kPPDOptionList, n, &option) != lc::kNoErr || !option.name)
        return -1;
    // The option's data lives under a table keyword of that name when there is one.
    const char* name = PPDString(m_ppd, option.name);
    std::int16_t id = FindPPDTableKeyword(name, std::strlen(name));
    // Only table ids from 0 up to kPPDFirstOption - 1 are accepted. Any other option is numbered
    // by its place in the list, so option 3 without a table keyword gets kPPDFirstOption + 3.
    if (id < 0 || id >= kPPDFirstOption)
        id = static_cast<std::int16_t>(kPPDFirstOption + n);
    return id;
}

// Changes the selection in memory only, until Commit stores it. A keyword not in the list is
// ignored, and no entry is added for it.
void PrintOptions::SetFeatureChoice(const char* keyword, const char* choice)
{
    for (FEATURESEL& f : m_features)
        if (std::strncmp(f.keyword, keyword, sizeof f.keyword) == 0) {
            SetRecordText(f.choice, choice);
            return;
        }
}

lc::ErrCode PrintOptions::StoreFeatureSelections()
{
    return SaveFeatureSelections(m_store, &m_record.featureListId, m_features);
}

// Plates are numbered 0 to 3; any other number reads as off, and SetProcessPlateOn ignores it, so
// no bit is ever derived from a number out of range.
bool PrintOptions::IsProcessPlateOn(int i) const
{
    return i >= 0 && i <= 3 && (m_record.outputFlags & ProcessPlateBit(i));
}

void PrintOptions::SetProcessPlateOn(int i, bool on)
{
    if (i < 0 || i > 3)
        return;
    const std::uint16_t bit = ProcessPlateBit(i);
    m_record.outputFlags = static_cast<std::uint16_t>(on ? m_record.outputFlags | bit
                                                         : m_record.outputFlags & ~bit);
}

std::string PrintOptions::GetPaperName(bool translated) const
{
    // The stored field may be full and unterminated, hence the bounded length.
    const std::string name(m_record.paperName, strnlen(m_record.paperName, sizeof m_record.paperName));
    PPDITEM item{};
    if (translated && m_ppd.base &&
        FindPPDListChoice(m_ppd, kPPDPageSize, false, name.c_str(), &item) == lc::kNoErr &&
        item.translation)
        return PPDString(m_ppd, item.translation);
    return name;
}

// The record is meant to hold the description's own name, which GetPaperName looks up again for
// display. A nonzero index takes precedence over the text, index 0 means none was given, and text
// that matches no choice is stored as it stands.
void PrintOptions::SetPaperName(const char* text, std::uint16_t index)
{
    PPDITEM item{};
    if (m_ppd.base && index && GetPPDListItem(m_ppd, kPPDListPaper, index, &item) == lc::kNoErr &&
        item.name) {
        SetRecordText(m_record.paperName, PPDString(m_ppd, item.name));
        return;
    }
    if (m_ppd.base && text && FindPPDListChoice(m_ppd, kPPDPageSize, true, text, &item) == lc::kNoErr &&
        item.name) {
        SetRecordText(m_record.paperName, PPDString(m_ppd, item.name));
        return;
    }
    SetRecordText(m_record.paperName, text);
}

namespace {

// A std::string must not be built from a null pointer, so a missing text becomes an empty string
// here.
std::string Text(PPDView ppd, std::uint32_t offset)
{
    const char* text = PPDString(ppd, offset);
    return text ? text : "";
}

// The name of `item`, or its translation when asked (the name when it has none).
std::string ItemText(PPDView ppd, const PPDITEM& item, bool translated)
{
    if (translated && item.translation)
        return Text(ppd, item.translation);
    return Text(ppd, item.name);
}

// The count is 0 without a description, so loops over it need no check of their own.
std::uint16_t ListCount(PPDView ppd, std::int16_t list)
{
    PPDLIST items{};
    return ppd.base && GetPPDList(ppd, list, &items) == lc::kNoErr ? items.count : 0;
}

std::string ListItem(PPDView ppd, std::int16_t list, std::uint16_t index, bool translated)
{
    PPDITEM item{};
    if (!ppd.base || GetPPDListItem(ppd, list, index, &item) != lc::kNoErr || !item.name)
        return {};
    return ItemText(ppd, item, translated);
}

// Cuts a screen name down to the part its inks share: "ProcessBlack.60lpi.300dpi" gives
// ".60lpi.300dpi", from the first dot and not the last. A name without a dot gives an empty
// string.
std::string FromFirstDot(const std::string& name)
{
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The screen-set labels of list 8, each once, in list order.
std::vector<std::string> ScreenSetLabels(PPDView ppd)
{
    std::vector<std::string> labels;
    for (const ScreenSetChoice& set : ListScreenSets(ppd))
        labels.push_back(set.label);
    return labels;
}

}  // namespace

std::string PrintOptions::GetListChoiceName(std::uint16_t index, std::int16_t list) const
{
    return ListItem(m_ppd, list, index, false);
}

// Unlike GetPaperChoice with translation asked for, this does not fall back to the item's name.
std::string PrintOptions::GetListChoiceTranslation(std::uint16_t index, std::int16_t list) const
{
    PPDITEM item{};
    if (!m_ppd.base || GetPPDListItem(m_ppd, list, index, &item) != lc::kNoErr)
        return {};
    return Text(m_ppd, item.translation);
}

std::string PrintOptions::GetDefaultChoiceName(std::int16_t keyword) const
{
    PPDITEM item{};
    if (!m_ppd.base || GetPPDDefaultChoice(m_ppd, keyword, &item) != lc::kNoErr)
        return {};
    return Text(m_ppd, item.name);
}

std::string PrintOptions::GetDefaultChoiceTranslation(std::int16_t keyword) const
{
    PPDITEM item{};
    if (!m_ppd.base || GetPPDDefaultChoice(m_ppd, keyword, &item) != lc::kNoErr)
        return {};
    return Text(m_ppd, item.translation);
}

std::uint16_t PrintOptions::CountPaperChoices() const { return ListCount(m_ppd, kPPDListPaper); }

std::string PrintOptions::GetPaperChoice(std::uint16_t index, bool translated) const
{
    return ListItem(m_ppd, kPPDListPaper, index, translated);
}

std::string PrintOptions::GetInputSlotName() const
{
    const std::string name(m_record.inputSlot, strnlen(m_record.inputSlot, sizeof m_record.inputSlot));
    PPDITEM item{};
    if (m_ppd.base && FindPPDListChoice(m_ppd, kPPDInputSlot, false, name.c_str(), &item) == lc::kNoErr &&
        item.translation)
        return Text(m_ppd, item.translation);
    return name;
}

void PrintOptions::SetInputSlotName(const char* text)
{
    PPDITEM item{};
    if (m_ppd.base && text && FindPPDListChoice(m_ppd, kPPDInputSlot, true, text, &item) == lc::kNoErr &&
        item.name) {
        SetRecordText(m_record.inputSlot, PPDString(m_ppd, item.name));
        return;
    }
    SetRecordText(m_record.inputSlot, text);
}

std::uint16_t PrintOptions::CountInputSlotChoices() const
{
    return ListCount(m_ppd, kPPDListInputSlot);
}

std::string PrintOptions::GetInputSlotChoice(std::uint16_t index) const
{
    return ListItem(m_ppd, kPPDListInputSlot, index, true);
}

// The record keeps only the suffix, so the black ink's entry stands for the whole set: suffix
// ".60lpi.300dpi" is looked up as "ProcessBlack.60lpi.300dpi". Without an entry or a translation
// the bare suffix is returned.
std::string PrintOptions::GetScreenSetName() const
{
    const std::string suffix(m_record.screenSetSuffix,
                             strnlen(m_record.screenSetSuffix, sizeof m_record.screenSetSuffix));
    const std::string black = "ProcessBlack" + suffix;
    PPDITEM item{};
    if (m_ppd.base &&
        FindPPDListChoice(m_ppd, kPPDColorSepScreenFreq, false, black.c_str(), &item) == lc::kNoErr &&
        item.translation)
        return Text(m_ppd, item.translation);
    return suffix;
}

// Text that matches no screen entry leaves the current suffix unchanged, whereas SetPaperName and
// SetInputSlotName store unmatched text.
void PrintOptions::SetScreenSet(const char* text)
{
    PPDITEM item{};
    if (m_ppd.base && text &&
        FindPPDListChoice(m_ppd, kPPDColorSepScreenFreq, true, text, &item) == lc::kNoErr && item.name)
        SetRecordText(m_record.screenSetSuffix, FromFirstDot(Text(m_ppd, item.name)).c_str());
}

// Does the lookup of SetScreenSet without touching the record, and hands unmatched text back
// unchanged.
std::string PrintOptions::FindScreenSetSuffix(const char* text) const
{
    PPDITEM item{};
    if (m_ppd.base && text &&
        FindPPDListChoice(m_ppd, kPPDColorSepScreenFreq, true, text, &item) == lc::kNoErr && item.name)
        return FromFirstDot(Text(m_ppd, item.name));
    return text ? text : "";
}

std::uint16_t PrintOptions::CountScreenSets() const
{
    const std::string byDefault = GetDefaultChoiceTranslation(kPPDColorSep);
    std::uint16_t count = 0;
    std::string previous;
    for (std::uint16_t i = 0; i < ListCount(m_ppd, kPPDListColorSep); ++i) {
        const std::string label = GetListChoiceTranslation(i, kPPDListColorSep);
        // Labels A, A, B with default B count A once, skip B, and add 1 for the default at the
        // end, giving 2. A label is compared only with the last one counted, so the count relies
        // on equal labels standing together.
        if (label != previous && label != byDefault) {
            ++count;
            previous = label;
        }
    }
    return static_cast<std::uint16_t>(count + (byDefault.empty() ? 0 : 1));
}

std::string PrintOptions::GetScreenSetLabel(std::uint16_t n) const
{
    const std::vector<std::string> labels = ScreenSetLabels(m_ppd);
    return n < labels.size() ? labels[n] : std::string();
}

// Entries for several inks share one label and collapse into a single set, which keeps the suffix
// of the first entry met. An entry without a translation uses its suffix as the label.
std::vector<ScreenSetChoice> ListScreenSets(PPDView ppd)
{
    std::vector<ScreenSetChoice> sets;
    if (!ppd.base)
        return sets;
    for (std::uint16_t i = 0; i < ListCount(ppd, kPPDListColorSep); ++i) {
        PPDITEM item{};
        if (GetPPDListItem(ppd, kPPDListColorSep, i, &item) != lc::kNoErr || !item.name)
            continue;
        const std::string suffix = FromFirstDot(Text(ppd, item.name));
        std::string label = item.translation ? Text(ppd, item.translation) : suffix;
        if (std::none_of(sets.begin(), sets.end(),
                         [&](const ScreenSetChoice& set) { return set.label == label; }))
            sets.push_back({std::move(label), suffix});
    }
    return sets;
}

std::vector<PaperListChoice> ListPaperPageChoices(PPDView ppd, std::int16_t list)
{
    std::vector<PaperListChoice> choices;
    // Walks the list from its end: the test sees i before the decrement, so a count of 3 visits 2,
    // 1, 0, and a count of 0 visits nothing without wrapping the unsigned index.
    for (std::uint16_t i = ListCount(ppd, list); i-- > 0;) {
        PPDITEM item{};
        if (GetPPDListItem(ppd, list, i, &item) != lc::kNoErr || !item.name)
            continue;
        PaperListChoice choice{Text(ppd, item.name), ItemText(ppd, item, true)};
        // When two papers have the same translation, the one met first, nearer the list's end,
        // keeps it, and the other shows its own name so that the user can tell them apart.
        if (std::any_of(choices.begin(), choices.end(),
                        [&](const PaperListChoice& shown) { return shown.label == choice.label; }))
            choice.label = choice.name;
        choices.push_back(std::move(choice));
    }
    return choices;
}

// The page numbers and state bit come from the publication, but the metric switch comes from the
// locale.
PrintRecordBasis PrintRecordBasisOf(const DEFAULTSREC& defaults)
{
    PrintRecordBasis basis;
    basis.firstPage = defaults.firstPageNumber;
    basis.pageCount = defaults.pageCount;
    basis.stateBit2 = (defaults.options & kDefaultsStateBit2) != 0;
    basis.metric = GetLocaleSwitches().metric;
    return basis;
}

namespace {

// A block with its own copies of the records it was made from.
struct OwnedPrintSettings {
    // The block must stay the first member: FreePrintSettingsBlock casts its address back to the
    // whole structure.
    PrintSettingsBlock block;
    PRINTREC record{};
    PRINTERDEV device{};
};

}  // namespace

// Copies the given record and device, so the caller's originals may go away. Those passed as null
// stay unset in the block, and PrintOptions supplies its own and fills in the pointers. Returns
// null when memory runs out.
PrintSettingsBlock* CreatePrintSettingsBlock(const PRINTREC* record, bool forCommand,
                                             const PRINTERDEV* device)
{
    auto* owned = new (std::nothrow) OwnedPrintSettings{};
    if (!owned)
        return nullptr;
    if (record) {
        owned->record = *record;
        owned->block.record = &owned->record;
    }
    if (device) {
        owned->device = *device;
        owned->block.device = &owned->device;
    }
    CurrentPubChange pub;
    // The new object is not lost: its constructor stores itself in block.options, from where
    // FreePrintSettingsBlock deletes it.
    if (!new (std::nothrow) PrintOptions(owned->block, forCommand, pub->store, &pub->settings,
                                         PrintRecordBasisOf(pub->settings))) {
        delete owned;
        return nullptr;
    }
    return &owned->block;
}

// Accepts null, otherwise only a block made by CreatePrintSettingsBlock, since the cast relies on
// that allocation.
void FreePrintSettingsBlock(PrintSettingsBlock* block)
{
    if (!block)
        return;
    // The options go first because they hold references into the record and device of the
    // structure deleted next. Their destructor also closes the print device and releases the
    // description.
    delete block->options;
    delete reinterpret_cast<OwnedPrintSettings*>(block);
}

// Loads the current publication's print settings, makes sure its printer can be used, and saves
// the reconciled record marked with kColorTargetSet. If the printer cannot be used, nothing is
// committed.
lc::ErrCode InitPubTargetPrinter()
{
    // Declared before the options, and so destroyed after them, because they keep its store and a
    // pointer to its settings.
    CurrentPubChange pub;
    PrintOptions options(nullptr, false, pub->store, &pub->settings,
                         PrintRecordBasisOf(pub->settings));
    if (options.EnsureCmdPrinter() != lc::kNoErr)
        return kErrNoCmdPrinter;
    options.Record().colorFlags = static_cast<std::uint16_t>(options.Record().colorFlags | kColorTargetSet);
    return options.Commit(true);
}

// The working copy of a publication's print settings: its print record, what the target
// printer allows and the printer itself, bound to a compiled printer description for a
// PostScript printer. Changes become permanent only through Commit.
//
//   PrintOptions options(nullptr, false, store, &defaults);
//   if (options.SelectPrinterDescription(-1, -1, false) < 0) ... no description loads ...
//   options.SetProcessPlateOn(3, false);
//   if (lc::ErrCode err = options.Commit(true); err != lc::kNoErr) return err;
#pragma once

#include "print/PPDData.h"
#include "print/PrintRecord.h"

#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <string>
#include <vector>

struct DEFAULTSREC;

// Alerts and codes of the target printer: a PostScript printer reached only through its
// driver; no printer descriptions installed (its reason is kErrNoPPDDirectory); no printer
// for a command.
inline constexpr std::int16_t kAlertPrinterNotPostScript = 8314;
inline constexpr lc::ErrCode kErrPrinterNotPostScript = 5825;
inline constexpr std::int16_t kAlertNoDescriptions = 8317;
// The description a record names is not there: another one takes its place (alert 8318 with
// reason 5837 naming the one missing).
inline constexpr std::int16_t kAlertDescriptionReplaced = 8318;
inline constexpr lc::ErrCode kErrDescriptionMissing = 5837;
inline constexpr lc::ErrCode kErrNoCmdPrinter = 7212;
// The publication's option word at 1420: the catalogue lists descriptions by file name.
inline constexpr std::uint16_t kDefaultsPPDByFileName = 0x2000;

class PrintOptions;

// The settings a print dialog, a printer style or a command works on: the three records and
// the options object over them. Null record pointers are filled by the PrintOptions made over
// the block with records of its own; the options pointer is set last.
struct PrintSettingsBlock {
    PRINTREC* record = nullptr;
    PRINTERCAPS* caps = nullptr;
    PRINTERDEV* device = nullptr;
    PrintOptions* options = nullptr;
};

class PrintOptions {
public:
    // Reads the publication's record (LoadPrintRecord) unless `record` is given; the
    // capabilities and the printer start zeroed. `fileBase` names the publication's file
    // (without folder or extension, null when untitled) for output to a file.
    PrintOptions(const PRINTREC* record, bool forCommand, HSTORE store, DEFAULTSREC* defaults,
                 const PrintRecordBasis& basis = {}, const char* fileBase = nullptr);
    // Over the records of `shared`, borrowed where given (the record as it is), else its own
    // (the record read with LoadPrintRecord) with their addresses written back.
    PrintOptions(PrintSettingsBlock& shared, bool forCommand, HSTORE store, DEFAULTSREC* defaults,
                 const PrintRecordBasis& basis = {}, const char* fileBase = nullptr);
    ~PrintOptions();
    PrintOptions(const PrintOptions&) = delete;
    PrintOptions& operator=(const PrintOptions&) = delete;

    PRINTREC& Record() { return m_record; }
    PRINTERCAPS& Caps() { return m_caps; }
    PRINTERDEV& Device() { return m_device; }
    // The locked description; an empty view when none is selected.
    PPDView Description() const { return m_ppd; }
    const std::vector<FEATURESEL>& Features() const { return m_features; }

    // Selects the catalogue entry `first`, else `second` (display positions, -1 none), else
    // the description the record names; the defaults are derived when the description is
    // another one or they were not read yet. The position, or -1 when none loads.
    int SelectPrinterDescription(int first, int second, bool rebuild);
    // One selection per OpenUI option: the default choice (its translation when it has one)
    // for a JCL option, the last choice for an installable one, else none. With fromStore and
    // a stored feature list, the stored selections instead.
    void BuildFeatureList(bool fromStore = false);

    // Reconciles (when asked) and stores the record; for a PostScript printer outside a
    // command the feature selections first (StoreFeatureSelections).
    [[nodiscard]] lc::ErrCode Commit(bool reconcile);
    // The keyword id of OpenUI option `n` (list 15) of the description; -1 without one.
    [[nodiscard]] std::int16_t OptionKeywordId(std::uint16_t n) const;
    // The selection of the option `keyword` set to `choice` (empty: none); nothing when the
    // feature list has no such option.
    void SetFeatureChoice(const char* keyword, const char* choice);
    // The feature selections saved as the publication's feature list (none: no list).
    [[nodiscard]] lc::ErrCode StoreFeatureSelections();

    // Makes `device` the target printer (null: the one held, or without one the default
    // printer, else the first listed, else the File printer) and opens it: kNoErr at once for the printer already
    // held. The printer counts as PostScript when its driver kind is 2 and the catalogue has
    // descriptions (alert 8317 with reason 5810 when it has none); a kind-3 printer outside a
    // command gives alert 8314 (reason 5825). The device's code when it cannot be opened.
    [[nodiscard]] lc::ErrCode SetTargetPrinter(const PRINTERDEV* device);
    // SetTargetPrinter(null) succeeded.
    bool CheckTargetPrinter();
    // What the accessors need: for PostScript outside a command the description
    // (SelectPrinterDescription(-1, -1, true)), else the open printer. 0, or 7212.
    [[nodiscard]] lc::ErrCode EnsureCmdPrinter();
    bool IsPostScript() const { return m_isPostScript; }

    // Process plate i (0-3) printed; other i: false / nothing.
    bool IsProcessPlateOn(int i) const;
    void SetProcessPlateOn(int i, bool on);
    // The paper name, or its translation when asked and known.
    std::string GetPaperName(bool translated) const;
    // Item `index` of the paper list when nonzero and there, else the PageSize choice
    // translated `text`, else `text` itself.
    void SetPaperName(const char* text, std::uint16_t index);

    // Name / translation of item `index` of description list `list`; empty when absent.
    std::string GetListChoiceName(std::uint16_t index, std::int16_t list) const;
    std::string GetListChoiceTranslation(std::uint16_t index, std::int16_t list) const;
    // Name / translation of the default choice of keyword `keyword`; empty without one.
    std::string GetDefaultChoiceName(std::int16_t keyword) const;
    std::string GetDefaultChoiceTranslation(std::int16_t keyword) const;
    // The papers (list 6): how many; item `index`'s translation when asked and known, else
    // its name.
    std::uint16_t CountPaperChoices() const;
    std::string GetPaperChoice(std::uint16_t index, bool translated) const;
    // The input slot, as the paper: the translation of the stored name when known; setting
    // takes the InputSlot choice translated `text` by its name, else `text`.
    std::string GetInputSlotName() const;
    void SetInputSlotName(const char* text);
    // The input slots (list 2): how many; an item's translation, else its name.
    std::uint16_t CountInputSlotChoices() const;
    std::string GetInputSlotChoice(std::uint16_t index) const;
    // The screen set: "ProcessBlack" + the stored suffix as a ColorSepScreenFreq choice gives
    // its translation, else the suffix. Setting takes the ColorSepScreenFreq choice translated
    // `text` and keeps its name from the first "." (nothing when none is); the finder answers
    // that suffix, or `text`.
    std::string GetScreenSetName() const;
    void SetScreenSet(const char* text);
    std::string FindScreenSetSuffix(const char* text) const;
    // The distinct screen-set labels of list 8 (an item's translation, else its name from the
    // first "."): how many, counting the default ColorSep translation once when not empty; the
    // n-th from 0 (empty past the last).
    std::uint16_t CountScreenSets() const;
    std::string GetScreenSetLabel(std::uint16_t n) const;

private:
    [[nodiscard]] bool TryDescription(int position);

    void Start(const PRINTREC* record);

    PRINTREC m_ownRecord{};
    PRINTERCAPS m_ownCaps{};
    PRINTERDEV m_ownDevice{};
    PRINTREC& m_record;
    PRINTERCAPS& m_caps;
    PRINTERDEV& m_device;
    HSTORE m_store = 0;
    DEFAULTSREC* m_defaults = nullptr;
    PPDView m_ppd{};
    int m_ppdPosition = -1;   // the description's catalogue position
    std::vector<FEATURESEL> m_features;
    bool m_forCommand = false;
    bool m_isPostScript = true;
    PrintRecordBasis m_basis{};
    std::string m_fileBase;
    bool m_hasFileBase = false;
};

// The basis of a new print record for a publication of state `defaults` (its first page
// number, page count and state bit 2; the locale's metric switch).
PrintRecordBasis PrintRecordBasisOf(const DEFAULTSREC& defaults);

// One screen set of a printer description's ColorSep list: the label a list shows and the
// suffix a print record keeps for it (the choice's name from its first dot).
struct ScreenSetChoice {
    std::string label;
    std::string suffix;
};
// The description's screen sets, each label once, in list order; none without a description.
std::vector<ScreenSetChoice> ListScreenSets(PPDView ppd);

// The paper page's list of a description list (papers, input slots): each entry's name as the
// record keeps it and the text the list shows (its translation; its name when it has none or
// when that translation was shown already), from the last entry to the first as they are listed.
struct PaperListChoice {
    std::string name;
    std::string label;
};
std::vector<PaperListChoice> ListPaperPageChoices(PPDView ppd, std::int16_t list);

// A block with its own copies of `record` and `device` (each null: none given) and its
// options for the current publication; null when memory fails. Freed with
// FreePrintSettingsBlock, which destroys the options too.
[[nodiscard]] PrintSettingsBlock* CreatePrintSettingsBlock(const PRINTREC* record, bool forCommand,
                                                           const PRINTERDEV* device);
void FreePrintSettingsBlock(PrintSettingsBlock* block);

// Makes sure of the current publication's target printer (EnsureCmdPrinter), marks its
// record's printer as set (colorFlags 0x0080) and commits with reconcile. 0, 7212, or the
// store's code of the commit.
inline constexpr std::uint16_t kColorTargetSet = 0x0080;
[[nodiscard]] lc::ErrCode InitPubTargetPrinter();

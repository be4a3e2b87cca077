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

class PrintOptions {
public:
    // Reads the publication's record (LoadPrintRecord) unless `record` is given; the
    // capabilities and the printer start zeroed. `fileBase` names the publication's file
    // (without folder or extension, null when untitled) for output to a file.
    PrintOptions(const PRINTREC* record, bool forCommand, HSTORE store, DEFAULTSREC* defaults,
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
    // for a JCL option, the last choice for an installable one, else none.
    void BuildFeatureList();

    // Reconciles (when asked) and stores the record.
    [[nodiscard]] lc::ErrCode Commit(bool reconcile);

    // Process plate i (0-3) printed; other i: false / nothing.
    bool IsProcessPlateOn(int i) const;
    void SetProcessPlateOn(int i, bool on);
    // The paper name, or its translation when asked and known.
    std::string GetPaperName(bool translated) const;
    // Item `index` of the paper list when nonzero and there, else the PageSize choice
    // translated `text`, else `text` itself.
    void SetPaperName(const char* text, std::uint16_t index);

private:
    [[nodiscard]] bool TryDescription(int position);

    PRINTREC m_record{};
    PRINTERCAPS m_caps{};
    PRINTERDEV m_device{};
    HSTORE m_store = 0;
    DEFAULTSREC* m_defaults = nullptr;
    PPDView m_ppd{};
    std::vector<FEATURESEL> m_features;
    bool m_forCommand = false;
    PrintRecordBasis m_basis{};
    std::string m_fileBase;
    bool m_hasFileBase = false;
};

// Inks and the ink setup: one reader and writer over the colour list, the colour name index
// and the ink list (store record type 48, exchange/InkList.h), on the publication's own lists
// or on working copies that are committed or discarded.
//
//   InkSetup own(colors, inks, names);              // the publication's lists, writable
//   std::unique_ptr<InkSetup> work = own.Clone(CurrentPub().defaultsStore);
//   work->SetInkPrints(2, false);
//   err = work->Commit();                           // the publication's lists become the copies
//
// The ink table of the ink setup dialog lists the process inks, then the inks of the ink list
// that are not process inks, then the spot colours that print on a plate of their own.
#pragma once

#include "color/ColorList.h"
#include "exchange/InkList.h"

#include "platform/base/ErrCode.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The longest screen angle or ruling text.
inline constexpr std::size_t kScreenTextMax = 9;

class InkSetup {
public:
    // Over open lists (handles of record types 21, 48 and 23); nothing is copied.
    InkSetup(HSTORELIST colors, HSTORELIST inks, HSTORELIST names);
    // A clone deletes its working lists from their store.
    ~InkSetup();
    InkSetup(const InkSetup&) = delete;
    InkSetup& operator=(const InkSetup&) = delete;

    // Working copies of the three lists in `store`, committed into this setup's lists by the
    // clone's Commit. Null when a copy cannot be made (nothing is left made then).
    [[nodiscard]] std::unique_ptr<InkSetup> Clone(HSTORE store) const;
    // A clone's lists copied over the lists it was cloned from (which must be writable):
    // each is emptied and given the working list's records. kErrRefused for a setup that is no
    // clone; the store's code.
    [[nodiscard]] lc::ErrCode Commit();

    HSTORELIST Colors() const { return m_colors; }
    HSTORELIST Inks() const { return m_inks; }
    HSTORELIST Names() const { return m_names; }
    bool IsClone() const { return m_owner != 0; }

    // Getters by record index: 1 with the value, 0 for an index the list does not have.
    int ColorName(std::int32_t index, char* name) const;   // name[32]
    int InkName(std::int32_t index, char* name) const;     // name[32]
    int ColorKind(std::int32_t index, std::uint16_t* kind) const;   // bits 8-9
    int SpotPrints(std::int32_t index, bool* prints) const;
    int IsTint(std::int32_t index, bool* tint) const;
    int InkPrints(std::int32_t index, bool* prints) const;
    // The screen angle and ruling texts (buffers of 10 bytes).
    int ColorScreen(std::int32_t index, char* angle, char* ruling) const;
    int InkScreen(std::int32_t index, char* angle, char* ruling) const;
    // Setters: 1 when the record was changed and marked, 0 otherwise. Texts longer than
    // kScreenTextMax are cut; a null text leaves that one alone.
    int SetSpotPrints(std::int32_t index, bool prints);
    int SetInkPrints(std::int32_t index, bool prints);
    int SetColorScreen(std::int32_t index, const char* angle, const char* ruling);
    int SetInkScreen(std::int32_t index, const char* angle, const char* ruling);
    // An ink's own output value (the word at 56 with flag bit 3), or with `own` false none;
    // a spot colour's own output value (the word at 204 with kColorOwnOutputValue), or none.
    int SetInkOwnValue(std::int32_t index, bool own, std::int16_t value);
    int SetColorOutputValue(std::int32_t index, bool own, std::uint16_t value);

    // The ink of colour `index`'s name: 1 with its index in *ink, else 0 with -1.
    int FindColorInk(std::int32_t index, std::int32_t* ink) const;

private:
    HSTORELIST m_colors = 0;
    HSTORELIST m_inks = 0;
    HSTORELIST m_names = 0;
    // The working copies' list ids in m_owner (-1: none) and the lists they commit into.
    std::int16_t m_colorsId = -1;
    std::int16_t m_namesId = -1;
    std::int16_t m_inksId = -1;
    HSTORE m_owner = 0;
    HSTORELIST m_targets[3] = {0, 0, 0};   // colours, names, inks
};

// One entry of the ink table, 10 bytes: the kind (1 process ink, 2 an ink of the ink list, 0 a
// spot colour), the process ink id (0xFF20-0xFF23), ink index or colour index, and a second
// index (the ink list's ink of a process ink's name; -1 none).
#pragma pack(push, 1)
struct InkTableEntry {
    std::uint16_t kind;
    std::int32_t first;
    std::int32_t second;
};
#pragma pack(pop)
static_assert(sizeof(InkTableEntry) == 10);

inline constexpr std::uint16_t kInkEntrySpot = 0;
inline constexpr std::uint16_t kInkEntryProcess = 1;
inline constexpr std::uint16_t kInkEntryInk = 2;

// The ink table of `setup` in a new movable block (*table; the caller disposes of it) and its
// entry count: the four process inks, each ink of the list whose name is no process ink's,
// each spot colour from index 4 on that is no tint, no ink mix, not removed and not named
// like an ink. kErrNoMemory (16385) when the block cannot be had; the store's code.
[[nodiscard]] lc::ErrCode BuildInkTable(const InkSetup& setup, HGLOBAL* table,
                                        std::int32_t* count);

// A new movable block holding a copy of `size` bytes at `data` (*block; the caller disposes of
// it); the memory library's code, *block 0, on failure.
[[nodiscard]] lc::ErrCode CopyToNewBlock(const void* data, std::uint32_t size, HGLOBAL* block);

// The transfer entries merged into the ink list by name (MergeInksIntoList, through a block
// of their own).
[[nodiscard]] lc::ErrCode MergeInkEntries(HSTORELIST inks, const InkTransfer* entries,
                                          std::size_t count);

// The colour engine's inks merged by name into the writable ink list: the output of the
// colour settings is CMYK, so they are the four process inks.
[[nodiscard]] lc::ErrCode MergeEngineInks(HSTORELIST inks);

// Every spot colour of the list that prints on a plate of its own (from index 4 on, no tint,
// no ink mix, not removed) given an ink of its name when the ink list has none. kErrRefused
// for lists that are not colour and ink lists; the store's code.
[[nodiscard]] lc::ErrCode RebuildInksFromColors(HSTORELIST colors, HSTORELIST inks);

// The current publication's colour and ink lists opened writable for as long as it lives, and
// its colour name index (the temporary colour array). Open answers the store's code and
// kErrColorListOpen / kErrInkListOpen (ColorRecords.h) when no publication is current.
class WritablePubColorLists {
public:
    WritablePubColorLists() = default;
    ~WritablePubColorLists();
    WritablePubColorLists(const WritablePubColorLists&) = delete;
    WritablePubColorLists& operator=(const WritablePubColorLists&) = delete;

    [[nodiscard]] lc::ErrCode Open();
    HSTORELIST colors = 0;
    HSTORELIST inks = 0;
    HSTORELIST names = 0;
};

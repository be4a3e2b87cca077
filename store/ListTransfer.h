// Carrying the numbered references of copied records from one open publication into another:
// fonts, colours, inks, styles and line-breaking rule sets. Pasting objects or text from
// another publication and copying styles from another publication file each copy their own
// records and remap every number they hold through one ListTransfer.
//
//   ListTransfer transfer;
//   if (lc::ErrCode err = transfer.Begin(&sourceCtx, &targetCtx); err != lc::kNoErr)
//       return err;                               // nothing left changed
//   std::int16_t color = typeSpec.color;
//   lc::ErrCode err = transfer.MapTransferredColor(&color);   // found by name or appended
//   ... every other reference ...
//   if (err != lc::kNoErr) {
//       lc::IgnoreCode(transfer.Abort(), "the first failure is the answer");
//       return err;                               // the target lists are as they were
//   }
//   return transfer.End(colorNames, styleNames);
//
// The five lists and what numbers them:
//   fonts (type 19, 94 bytes)              by index      index map
//   colours (type 21, 210 bytes)           by index      index map
//   inks (type 48, 64 bytes)               by record id  id map
//   styles (type 20, 354 bytes)            by style key  id map
//   rule sets (type 51, 72 bytes)          by index      index map
// A map entry is filled the first time its source number is asked for: the target record of
// the same name when there is one, else a copy appended to the target list. Index -1 (0xFFFF)
// and id -1 pass through every map unchanged, and so does any number while the transfer is
// not begun.
//
// Index maps hold one entry per record of the source list as it was at Begin: a source index
// outside the source list is refused with kErrTransferBadIndex and nothing is read or written.
// Id maps hold at most as many pairs as the source list had records.
//
// The contexts are the two publications' PUBCONTEXT records (GetPubRefContext fills the
// source's); the transfer opens the lists a context lacks (the source's read-only, the
// target's writable), puts their handles into the context's slots, and closes them again at
// End or Abort. Both contexts must outlive the transfer. Abort deletes every record appended
// to the target lists since Begin. Single-threaded.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PUBCONTEXT;

// A map would grow past its limit (32,767 index entries, 8,191 id entries).
inline constexpr lc::ErrCode kErrTransferMapFull = 6683;
// A source ink a colour names is missing.
inline constexpr lc::ErrCode kErrTransferInkMissing = 5844;
// A source index outside the source list: refused, the map neither read nor written.
inline constexpr lc::ErrCode kErrTransferBadIndex = lc::kErrRefused;

inline constexpr std::int32_t kTransferIndexMapLimit = 32767;
inline constexpr std::int32_t kTransferIdMapLimit = 8191;

// The stored records the transfer reads and writes (offsets in bytes).
inline constexpr std::uint8_t kFontRecordType = 19;
inline constexpr std::size_t kFontRecordSize = 94;
inline constexpr std::size_t kFontFlagsAt = 86;          // byte
inline constexpr std::uint8_t kColorRecordType = 21;
inline constexpr std::size_t kColorRecordSize = 210;
inline constexpr std::size_t kColorNameSize = 32;
inline constexpr std::size_t kColorFlagsAt = 32;         // 16 bits
inline constexpr std::uint16_t kColorNeverMatches = 0x0004;
inline constexpr std::uint16_t kColorFlag1000 = 0x1000;  // cleared on a copy
inline constexpr std::uint16_t kColorIsTint = 0x2000;
inline constexpr std::size_t kColorReplaceAt = 34;       // byte; 0x40: replaces same name
inline constexpr std::uint8_t kColorReplaces = 0x40;
inline constexpr std::size_t kColorInkCountAt = 38;      // 16 bits, ids (32 bits) at 40
inline constexpr std::size_t kColorInksAt = 40;
inline constexpr std::size_t kColorInkCount2At = 116;    // 16 bits, ids (32 bits) at 92
inline constexpr std::size_t kColorInks2At = 92;
inline constexpr std::size_t kColorInksMax = 13;         // ids that fit before 92 / 116
inline constexpr std::size_t kColorInks2Max = 6;
inline constexpr std::size_t kColorCmsAt = 170;          // 32 bits
inline constexpr std::size_t kColorBaseAt = 178;         // 16 bits, tints
inline constexpr std::size_t kColorWord180At = 180;
inline constexpr std::uint8_t kInkRecordType = 48;
inline constexpr std::size_t kInkRecordSize = 64;
inline constexpr std::uint8_t kRuleSetRecordType = 51;
inline constexpr std::size_t kRuleSetRecordSize = 72;

// The colour kind of a colour record (bits 8-9 of its flags).
[[nodiscard]] constexpr std::uint16_t ColorKind(std::uint16_t flags)
{
    return static_cast<std::uint16_t>((flags >> 8) & 3u);
}

// Enters (source id, target id) in an id map, replacing the entry of that source id; the map
// stays sorted by source id. kErrTransferMapFull when the map is full, 16386 when it cannot
// be locked, kErrRefused for no map.
[[nodiscard]] lc::ErrCode SetIdMapEntry(HGLOBAL map, std::int32_t sourceId,
                                        std::int32_t targetId);
// *targetId the id entered for sourceId, -1 when none is (or there is no map).
[[nodiscard]] lc::ErrCode LookupIdMap(HGLOBAL map, std::int32_t sourceId,
                                      std::int32_t* targetId);

// Copies the colour-management data behind *handle from the publication whose colour profile
// is `sourceProfile` to the one of `targetProfile`; *handle becomes the target's handle (0
// when the source has no data). The current profile is selected again afterwards. Nothing
// when *handle is 0.
[[nodiscard]] lc::ErrCode CopyColorCmsData(std::uint32_t sourceProfile,
                                           std::uint32_t targetProfile, std::uint32_t* handle);

class ListTransfer {
public:
    enum List : std::size_t { kFonts, kColors, kInks, kStyles, kRuleSets, kListCount };

    ListTransfer() = default;
    ~ListTransfer();   // an unfinished transfer is aborted
    ListTransfer(const ListTransfer&) = delete;
    ListTransfer& operator=(const ListTransfer&) = delete;

    // Opens the lists the contexts lack, notes the target counts and makes the five maps.
    // On failure everything is undone and the error answered.
    [[nodiscard]] lc::ErrCode Begin(PUBCONTEXT* source, PUBCONTEXT* target);
    // Makes the records appended known: their names go into `colorNames` and `styleNames`
    // (type-23 name lists; null: not kept), the appended styles' next-style keys are remapped
    // and their new flags cleared. Closes what Begin opened. A failure aborts the transfer.
    [[nodiscard]] lc::ErrCode End(HSTORELIST colorNames, HSTORELIST styleNames);
    // Deletes every record appended to the target lists, closes what Begin opened.
    [[nodiscard]] lc::ErrCode Abort();
    [[nodiscard]] bool IsActive() const { return m_active; }

    // The index maps, filled on first use (*index -1 stays -1).
    [[nodiscard]] lc::ErrCode MapTransferredFont(std::int16_t* index);
    [[nodiscard]] lc::ErrCode MapTransferredColor(std::int16_t* index);
    [[nodiscard]] lc::ErrCode MapTransferredOption(std::int16_t* index);
    // The ink of source id *id: mapped by name or appended; *hasValues (may be null) true
    // when the source ink's values at bytes 32 or 42 are nonzero. kErrTransferInkMissing
    // when the source has no such ink.
    [[nodiscard]] lc::ErrCode MapTransferredInk(std::int32_t* id, bool* hasValues);
    // The style of source key *key (-1 stays -1; a key the source lacks becomes -1): a target
    // style of the same name, or a copy appended with its based-on styles first. The source's
    // and the target's style body (the 294 bytes from record offset 2: TabSpec, ParaSpec,
    // TypeSpec) go to sourceBody / targetBody when not null.
    [[nodiscard]] lc::ErrCode TransferStyle(std::int32_t* key, std::uint8_t* sourceBody,
                                            std::uint8_t* targetBody);
    // The id maps alone: *target -1 when `id` is not mapped.
    [[nodiscard]] lc::ErrCode LookupStyleMap(std::int32_t id, std::int32_t* target) const;
    [[nodiscard]] lc::ErrCode LookupInkMap(std::int32_t id, std::int32_t* target) const;
    // Records that source style `sourceKey` is target style `targetKey`.
    [[nodiscard]] lc::ErrCode RecordStyleKeyPair(std::int32_t sourceKey, std::int32_t targetKey);
    // Remaps the font (byte 2), colour (byte 8) and rule set (byte 30) of a TypeSpec (38
    // bytes). With a based-on pair (both TypeSpecs of the based-on styles, source and target)
    // the fields equal to the source based-on take the target based-on values and only the
    // three numbers that differ from the source based-on are remapped.
    [[nodiscard]] lc::ErrCode RemapTransferredTypeSpec(std::uint8_t* typeSpec,
                                                       const std::uint8_t* sourceBasedOn,
                                                       const std::uint8_t* targetBasedOn);

    // The target list counts noted at Begin (for tests and callers that report).
    [[nodiscard]] std::int32_t TargetCountAtBegin(List list) const { return m_targetCount[list]; }

private:
    [[nodiscard]] lc::ErrCode MapIndex(List list, std::int16_t* index);
    [[nodiscard]] lc::ErrCode TransferNamedRecord(List list, std::int32_t sourceIndex,
                                                  std::int32_t* targetIndex);
    [[nodiscard]] lc::ErrCode TransferColor(std::int32_t sourceIndex, std::int32_t* targetIndex);
    [[nodiscard]] lc::ErrCode TransferBaseColor(std::int32_t sourceTint,
                                                std::int32_t targetTint);
    [[nodiscard]] lc::ErrCode MapColorInks(std::uint8_t* color);
    // A colour record about to go into the target: its colour-management data copied into the
    // target's profile and, when it names inks, its ink ids mapped.
    [[nodiscard]] lc::ErrCode PrepareColorCopy(std::uint8_t* copy, bool namesInks);
    // `chain`: the source keys whose transfer is under way, outermost first.
    [[nodiscard]] lc::ErrCode TransferStyleAt(std::int32_t* key, std::uint8_t* sourceBody,
                                              std::uint8_t* targetBody,
                                              std::vector<std::int32_t>* chain);
    [[nodiscard]] HSTORELIST& Slot(PUBCONTEXT* ctx, List list) const;
    [[nodiscard]] std::int16_t ListId(const PUBCONTEXT* ctx, List list) const;
    void CloseOpened(bool source);
    void FreeMaps();

    PUBCONTEXT* m_source = nullptr;
    PUBCONTEXT* m_target = nullptr;
    std::array<HGLOBAL, kListCount> m_maps{};
    std::array<std::int32_t, kListCount> m_sourceCount{};
    std::array<std::int32_t, kListCount> m_targetCount{};
    std::array<bool, kListCount> m_openedSource{};
    std::array<bool, kListCount> m_openedTarget{};
    std::array<bool, kListCount> m_counted{};   // the target count was noted: Abort may trim
    bool m_active = false;
};

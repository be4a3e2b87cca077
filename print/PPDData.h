// The compiled printer description (PPDDATA): its layout, the one description cached
// program-wide and the queries by keyword id that the print path reads it through.
//
//   const std::uint8_t* base = nullptr;
//   if (lc::ErrCode err = GetCachedPPD("/opt/ppd/proof.ppd", &base); err != lc::kNoErr)
//       return err;
//   PPDITEM item{};
//   if (GetPPDDefaultChoice(kPPDPageSize, &item) == lc::kNoErr)
//       use(PPDString(base, item.name));       // "A4"
//   UnlockCachedPPD();                         // base may move from here on
//
// Keyword ids are the value slots of the main-keyword table (PPDParser.cpp); 57 + n is the
// option the n-th OpenUI block declares (item n of list 15).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// The block, little-endian; every offset is from the block's start and a string offset of 0
// means "none". Strings are NUL-terminated in a pool inside the block.
//   offset  size  meaning
//   0       2     keywordCount
//   2       4     keywordOffset: keywordCount keyword entries of 14 bytes
//   6       2     listCount
//   8       4     listOffset: listCount list entries of 8 bytes
//   12      2     formatVersion of the description (4 when it names none)
//   14      2     zero
// Keyword entry: 0 id i16, 2 listId i16 (-1 none), 4 defaultChoice u16 (0xFFFF none),
//   6 kind u16 (1 declared in a JCL option group, 2 installable option), 8 valueCount u16,
//   10 valueOffset u32 (valueCount values; for a keyword with a list, one per list item in
//   list order, zeros where the keyword gives that item no value).
// List entry: 0 id u16, 2 count u16, 4 itemOffset u32 (count items).
// List item: 0 name u32, 4 translation u32. Value: 0 value u32, 4 second u32.
inline constexpr std::uint32_t kPPDHeaderSize = 16;
inline constexpr std::uint32_t kPPDKeywordEntrySize = 14;
inline constexpr std::uint32_t kPPDListEntrySize = 8;

inline constexpr lc::ErrCode kErrNoPPD = 0x170E;  // no description is current

// Keyword ids the print path asks for by name.
inline constexpr std::int16_t kPPDLanguageLevel = 2;
inline constexpr std::int16_t kPPDDuplex = 9;
inline constexpr std::int16_t kPPDResolution = 10;
inline constexpr std::int16_t kPPDInputSlot = 11;
inline constexpr std::int16_t kPPDPageRegion = 15;
inline constexpr std::int16_t kPPDPageSize = 16;
inline constexpr std::int16_t kPPDPaperDimension = 17;
inline constexpr std::int16_t kPPDImageableArea = 18;
inline constexpr std::int16_t kPPDFont = 19;   // the fonts the printer has
inline constexpr std::int16_t kPPDColorSepScreenFreq = 23;
inline constexpr std::int16_t kPPDColorSep = 26;
inline constexpr std::int16_t kPPDColorDevice = 36;
inline constexpr std::int16_t kPPDOrderDependency = 37;
inline constexpr std::int16_t kPPDCustomPageSize = 42;
inline constexpr std::int16_t kPPDParamCustomPageSize = 43;
inline constexpr std::int16_t kPPDOpenUI = 45;
inline constexpr std::int16_t kPPDUIConstraints = 47;
inline constexpr std::int16_t kPPDJCLBegin = 48;
inline constexpr std::int16_t kPPDDefaultResolution = 54;
inline constexpr std::int16_t kPPDFirstOption = 57;
inline constexpr std::int16_t kPPDOptionList = 15;
// Choice lists the option groups share: input slots, papers, colour separations.
inline constexpr std::int16_t kPPDListInputSlot = 2;
inline constexpr std::int16_t kPPDListPaper = 6;
inline constexpr std::int16_t kPPDListColorSep = 8;

struct PPDLIST {
    std::uint16_t count;
    std::uint32_t itemOffset;
};
struct PPDITEM {
    std::uint32_t name;
    std::uint32_t translation;
};
struct PPDVALUEARRAY {
    std::uint16_t count;
    std::uint32_t valueOffset;
};
struct PPDVALUE {
    std::uint32_t value;
    std::uint32_t second;
};

// The string at `offset` of a locked block; null for offset 0.
inline const char* PPDString(const std::uint8_t* base, std::uint32_t offset)
{
    return base && offset ? reinterpret_cast<const char*>(base + offset) : nullptr;
}

// ---- The cached description -----------------------------------------------------------

// With a null or empty name, *base the locked current block (kErrNoPPD when there is none).
// With the cached name and its file unchanged since it was compiled, the cached block; with any
// other name (or a changed file) the file is compiled: its code is returned and the old block
// stays current, else the new one replaces it. *base is null on failure.
[[nodiscard]] lc::ErrCode GetCachedPPD(const char* name, const std::uint8_t** base);
// Unlocks the cached block (it stays cached); pointers from GetCachedPPD go stale.
void UnlockCachedPPD();
// Unlocks and frees the cached block; no description is current afterwards.
void FreeCachedPPD();
// The name the cached block was compiled from; "" when none.
const char* GetCachedPPDName();

// ---- Queries of the current description -----------------------------------------------
// Each answers kErrNoPPD without a description and -1 (kErrRefused) when the keyword or list
// is absent; an out-parameter is zeroed first.

[[nodiscard]] lc::ErrCode GetPPDList(std::int16_t listId, PPDLIST* out);
// Zeros (and kNoErr) when the list has no items or `index` is not below its count.
[[nodiscard]] lc::ErrCode GetPPDListItem(std::int16_t listId, std::uint16_t index, PPDITEM* out);
// The item of the keyword's list whose name (or translation) is `text`; -1 for an empty text.
[[nodiscard]] lc::ErrCode FindPPDListChoice(std::int16_t id, bool byTranslation, const char* text,
                                            PPDITEM* out);
// *listId 15 first; the keyword's list id when it is there.
[[nodiscard]] lc::ErrCode GetPPDKeywordList(std::int16_t id, std::int16_t* listId);
[[nodiscard]] lc::ErrCode GetPPDValueArray(std::int16_t id, PPDVALUEARRAY* out);
// Zeros (and kNoErr) when the keyword has no values or `index` is not below their count.
[[nodiscard]] lc::ErrCode GetPPDValue(std::int16_t id, std::uint16_t index, PPDVALUE* out);
// The value at the position of the list item named (or translated) `text`; zeros when the
// keyword gives that item no value; -1 when no item matches or the text is empty.
[[nodiscard]] lc::ErrCode FindPPDChoice(std::int16_t id, bool byTranslation, const char* text,
                                        PPDVALUE* out);
// The item at the keyword's default choice; zeros when it has none.
[[nodiscard]] lc::ErrCode GetPPDDefaultChoice(std::int16_t id, PPDITEM* out);
// The keyword's name (an OpenUI option's keyword without "*"); null when absent. The text
// lives in the block or the table: valid while the block stays locked.
const char* GetPPDKeywordName(std::int16_t id);
// The kind word of the keyword's entry; 0 when absent or without a description.
std::uint16_t GetPPDKeywordKind(std::int16_t id);

// ---- Queries of any compiled block -----------------------------------------------------
// The same lookups over a locked block of `size` bytes that is not the cached one (the
// catalogue and devtools/lcppd read blocks they compiled). Offsets that pass the block's end
// read as absent.
struct PPDView {
    const std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
};
// The locked current block and its size, for the queries over any block (kErrNoPPD when
// there is none); stale after UnlockCachedPPD.
[[nodiscard]] lc::ErrCode GetCachedPPDView(PPDView* view);
[[nodiscard]] lc::ErrCode GetPPDList(PPDView ppd, std::int16_t listId, PPDLIST* out);
[[nodiscard]] lc::ErrCode GetPPDListItem(PPDView ppd, std::int16_t listId, std::uint16_t index,
                                         PPDITEM* out);
[[nodiscard]] lc::ErrCode FindPPDListChoice(PPDView ppd, std::int16_t id, bool byTranslation,
                                            const char* text, PPDITEM* out);
[[nodiscard]] lc::ErrCode GetPPDKeywordList(PPDView ppd, std::int16_t id, std::int16_t* listId);
[[nodiscard]] lc::ErrCode GetPPDValueArray(PPDView ppd, std::int16_t id, PPDVALUEARRAY* out);
[[nodiscard]] lc::ErrCode GetPPDValue(PPDView ppd, std::int16_t id, std::uint16_t index,
                                      PPDVALUE* out);
[[nodiscard]] lc::ErrCode FindPPDChoice(PPDView ppd, std::int16_t id, bool byTranslation,
                                        const char* text, PPDVALUE* out);
[[nodiscard]] lc::ErrCode GetPPDDefaultChoice(PPDView ppd, std::int16_t id, PPDITEM* out);
const char* GetPPDKeywordName(PPDView ppd, std::int16_t id);
std::uint16_t GetPPDKeywordKind(PPDView ppd, std::int16_t id);
// Writes what a compiled description keeps, keyword by keyword with its default and values, as
// text into `folder`, named like the description with the extension ".KWD". The cache writes
// it for a description that asks for it (*ORRDumpKeywords), beside the program's settings.
[[nodiscard]] lc::ErrCode WritePPDKeywordDump(PPDView ppd, const char* ppdPath, const char* folder);
// The string at `offset`, null for 0 or for an offset outside the block.
const char* PPDString(PPDView ppd, std::uint32_t offset);

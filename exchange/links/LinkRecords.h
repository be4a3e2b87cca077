// Link records: one LINKREC in the publication's link list (store type 16) for every placed
// file and every story that came from a text file; the shared filter names (LINKFILTER, store
// type 37); the link options of a new link and the saved import settings (a byte list of store
// type 36). Every operation works on a PUBCONTEXT and answers the store's codes.
//
//   LINKOPTIONS options;
//   InitLinkOptions(&options, nullptr);
//   std::int32_t id = -1;
//   if (lc::ErrCode err = CreateStoryLink(&ctx, storyId, &spec, &options, &import, &id); ...)
//   LINKINFO info;
//   GetStoryLink(&ctx, storyId, &info);   // info.rec.id == -1: the story has no link
//
// A link list or filter list that does not exist yet is made at the first link and its id
// written into the publication's state record.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)

struct LINKREC {
    _FILESPEC spec;               // 0: the source file
    std::uint32_t fileTime;       // 292: the file's time when last read (-1 unknown)
    std::uint32_t createdTime;    // 296
    std::uint32_t editedTime;     // 300: the publication's copy last edited (-1 never)
    std::uint16_t flags;          // 304: kLink*
    std::uint16_t format;         // 306: 0/1 none, 2-8 built-in, 500 + n the LINKFILTER n
    std::uint16_t word308;
    std::uint16_t word310;
    std::int16_t dataListId;      // 312: stored copy (-1 none)
    std::int16_t list314;
    std::int16_t settingsListId;  // 316: IMPORTSETTINGS blob (-1 none)
    std::uint8_t holderKind;      // 318: the SEGMENT kind of the holder, 1 a story
    std::uint8_t byte319;
    std::uint16_t kindWord;       // 320: high nibble the link kind
    std::uint32_t oleObject;      // 322: run time only
    std::int16_t list326;
    std::int32_t id;              // 328: record id
};

struct LINKSTATUS {
    std::uint16_t flags;          // 0: kStatus*
    std::uint32_t size;           // 2: the file's size (0 not found)
    std::uint16_t pageNumber;     // 6
    std::uint32_t fileTime;       // 8: the file's current time (-1 unknown)
    std::uint8_t holder[8];       // 12: the holder's position or story id
};

struct LINKINFO {
    LINKREC rec;
    LINKSTATUS status;
};

struct LINKFILTER {
    char name[288];
    char second[10];
    std::uint16_t useCount;       // 298
    char third[256];              // 300
    std::uint16_t word556;
    std::int32_t id;              // 558
};

#pragma pack(pop)

static_assert(sizeof(LINKREC) == 332);
static_assert(offsetof(LINKREC, fileTime) == 292 && offsetof(LINKREC, flags) == 304 &&
              offsetof(LINKREC, dataListId) == 312 && offsetof(LINKREC, settingsListId) == 316 &&
              offsetof(LINKREC, holderKind) == 318 && offsetof(LINKREC, kindWord) == 320 &&
              offsetof(LINKREC, oleObject) == 322 && offsetof(LINKREC, list326) == 326 &&
              offsetof(LINKREC, id) == 328);
static_assert(sizeof(LINKSTATUS) == 20 && offsetof(LINKSTATUS, fileTime) == 8);
static_assert(sizeof(LINKINFO) == 352);
static_assert(sizeof(LINKFILTER) == 562 && offsetof(LINKFILTER, useCount) == 298 &&
              offsetof(LINKFILTER, third) == 300 && offsetof(LINKFILTER, id) == 558);

inline constexpr std::uint8_t kLinkRecordType = 16;
inline constexpr std::uint8_t kLinkFilterRecordType = 37;
inline constexpr std::uint8_t kImportSettingsRecordType = 36;

// Flag word (304).
inline constexpr std::uint16_t kLinkSourceMask = 0x000F;
inline constexpr std::uint16_t kLinkSourceObject = 1;
inline constexpr std::uint16_t kLinkSourceStory = 2;
inline constexpr std::uint16_t kLinkHasSpec = 0x0010;
inline constexpr std::uint16_t kLinkAutoUpdate = 0x0020;
inline constexpr std::uint16_t kLinkAlert = 0x0040;
inline constexpr std::uint16_t kLinkStoreCopy = 0x0080;
inline constexpr std::uint16_t kLinkHeldByObject = 0x0100;
inline constexpr std::uint16_t kLinkStateMask = 0x0E00;
inline constexpr std::uint16_t kLinkStateLinked = 0x0200;
inline constexpr std::uint16_t kLinkFilterKindShift = 12;
// Format codes (306).
inline constexpr std::uint16_t kLinkFormatNone = 1;
// The built-in formats: a picture, a metafile, an image, an EPS file, an enhanced metafile,
// PostScript, PDF. 500 + n names the link filter record n.
inline constexpr std::uint16_t kLinkFormatPicture = 2;
inline constexpr std::uint16_t kLinkFormatMetafile = 3;
inline constexpr std::uint16_t kLinkFormatImage = 4;
inline constexpr std::uint16_t kLinkFormatEps = 5;
inline constexpr std::uint16_t kLinkFormatEnhMetafile = 6;
inline constexpr std::uint16_t kLinkFormatPostScript = 7;
inline constexpr std::uint16_t kLinkFormatPdf = 8;
inline constexpr std::uint16_t kLinkFormatFilter = 500;
// Status flags.
inline constexpr std::uint16_t kStatusFileFound = 0x0001;
inline constexpr std::uint16_t kStatusFileNewer = 0x0004;

// The options of a new link.
struct LINKOPTIONS {
    std::int32_t store;
    std::int32_t update;
    std::int32_t alert;
    std::int32_t heldByObject;
    std::uint16_t sizeKb;
    std::uint16_t prefs[3];
    std::int32_t keepLink;
};
static_assert(sizeof(LINKOPTIONS) == 28);

// What an import hands the link: its three settings, the filter's private settings, the
// filter that read the file, and whether the stored copy cannot be read back.
struct ImportRecord {
    std::uint16_t settings[3] = {};
    std::vector<std::uint8_t> privateBytes;
    std::string filterName;
    std::string filterSecond;
    std::string filterThird;
    std::uint8_t filterKind = 0;
    bool cannotReadCopy = false;
};

// The settings LoadImportSettings reads back.
struct ImportSettings {
    std::uint16_t settings[3] = {};
    std::vector<std::uint8_t> privateBytes;
    bool otherByteOrder = false;
};

// Store 1, the others 0, the three preference words of `prefs` (DEFAULTSREC words 920, 922,
// 926; null: 0) and keep 1.
void InitLinkOptions(LINKOPTIONS* options, const std::uint16_t* prefs);

[[nodiscard]] std::int32_t GetLinkCount(const PUBCONTEXT* ctx);
// By id, or by index when id is -1. A record read with id -1 and no index gives rec.id -1 and
// no error. The file record's run-time bits are cleared in the copy.
[[nodiscard]] lc::ErrCode GetLinkRecord(const PUBCONTEXT* ctx, std::int32_t index,
                                        std::int32_t id, LINKREC* out);
// The record and a status computed from its file: found, size and time.
[[nodiscard]] lc::ErrCode GetLinkSpec(const PUBCONTEXT* ctx, std::int32_t id, LINKINFO* out);
[[nodiscard]] std::int32_t LinkIndexOfId(const PUBCONTEXT* ctx, std::int32_t id);
// The link of a placed object (kinds 2, 6, 9, 10, 11 and 15: its link id at byte 52) as
// GetLinkSpec gives it; another kind, or an object without a link, gives rec.id -1.
[[nodiscard]] lc::ErrCode GetObjectLink(const PUBCONTEXT* ctx, const SEGMENT& object,
                                        LINKINFO* out);

// Creates a link (the steps of the link store: flags from the options, consistency, the
// import settings, the source and its filter record); *id the new record's id. Nothing is
// left behind on failure.
[[nodiscard]] lc::ErrCode CreateLink(PUBCONTEXT* ctx, std::uint16_t sourceKind,
                                     std::uint16_t format, std::int16_t dataListId,
                                     const _FILESPEC* source, const LINKOPTIONS* options,
                                     const ImportRecord* import, std::uint8_t holderKind,
                                     std::int32_t* id);
[[nodiscard]] lc::ErrCode WriteLinkRecord(const PUBCONTEXT* ctx, std::int32_t id,
                                          const LINKREC& record);
// Clears the file record, the link kind and flags 0x10, 0x20, 0x40; the data stay.
[[nodiscard]] lc::ErrCode UnlinkRecord(const PUBCONTEXT* ctx, LINKREC* record);
// Id -1 does nothing.
[[nodiscard]] lc::ErrCode DeleteLink(PUBCONTEXT* ctx, std::int32_t id);
[[nodiscard]] lc::ErrCode ReleaseLinkData(PUBCONTEXT* ctx, LINKREC* record);
// Deletes the stored copy (list 312) of a record whose data its object does not hold; the
// record (not written back) then names none.
[[nodiscard]] lc::ErrCode ReleaseStoredCopy(const PUBCONTEXT* ctx, LINKREC* record);
[[nodiscard]] lc::ErrCode SetLinkEditedTime(const PUBCONTEXT* ctx, std::int32_t id);

// The options of a link of source kind 2 (text) or another kind from its record, or without
// one from the link preferences (DEFAULTSREC word 916 bits 0-4).
void GetLinkOptions(std::uint16_t sourceKind, const LINKREC* link, std::uint16_t preferences,
                    const std::uint16_t* prefWords, LINKOPTIONS* out);

// A story's link (StoryRecord byte 26; rec.id -1 none) and a new one for it.
[[nodiscard]] lc::ErrCode GetStoryLink(const PUBCONTEXT* ctx, std::int32_t storyId,
                                       LINKINFO* out);
[[nodiscard]] lc::ErrCode CreateStoryLink(PUBCONTEXT* ctx, std::int32_t storyId,
                                          const _FILESPEC* source, const LINKOPTIONS* options,
                                          const ImportRecord* import, std::int32_t* id);

// Filter records: an equal record (name, second name, third text) gains a use, else one with
// use count 1 is appended; released, the count drops and the record goes at 0.
[[nodiscard]] lc::ErrCode RegisterLinkFilter(PUBCONTEXT* ctx, const ImportRecord& import,
                                             std::int32_t* id);
[[nodiscard]] lc::ErrCode ReleaseLinkFilter(const PUBCONTEXT* ctx, std::int32_t id);
[[nodiscard]] lc::ErrCode GetLinkFilter(const PUBCONTEXT* ctx, std::int32_t id, LINKFILTER* out);
// The format code of a link record copied from `from` into `to` (*carried): a filter's format
// names the equal filter record of `to`, registered there as above; a filter `from` does not
// hold gives 0, no filter; the other formats stay.
[[nodiscard]] lc::ErrCode CarryLinkFilter(const PUBCONTEXT* from, PUBCONTEXT* to,
                                          std::uint16_t format, std::uint16_t* carried);

// The import settings blob: words setting 1-3, n, 0, then n private bytes.
[[nodiscard]] lc::ErrCode SaveImportSettings(const PUBCONTEXT* ctx, const ImportRecord& import,
                                             std::int16_t* listId);
[[nodiscard]] lc::ErrCode LoadImportSettings(const PUBCONTEXT* ctx, const LINKREC& link,
                                             ImportSettings* out);
// The rules of reading a blob, apart from the store: false when it is too short to hold the
// five words.
[[nodiscard]] bool ParseImportSettings(const std::uint8_t* blob, std::size_t size,
                                       ImportSettings* out);

// The link prompt of the import handlers (initially on).
void EnableLinkPrompts(bool on);
[[nodiscard]] bool AreLinkPromptsEnabled();

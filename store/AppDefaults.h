// The application defaults: the ten default lists of the defaults store, the defaults-lists
// record that names them, the defaults file that keeps them from one run to the next, and the
// operations that move them between the file, the store and the current state.
//
// While no publication is open the current state (CurrentPub(), PageRecords.h) holds the
// application defaults: its DEFAULTSREC is the record a new publication starts from, its store
// is the defaults store, and its colour, ink, font and rule-set handles are open on the
// defaults store's lists. The defaults store is made once at start-up (CreateDefaultsStore)
// and also carries the program's scratch lists.
//
//   // start-up, after CreateDefaultsStore and CurrentPubChange()->defaultsStore = store
//   DefaultsLoadReport report;
//   lc::ErrCode err = LoadAppDefaults(&CurrentPubChange()->settings, &report);
//   if (err != lc::kNoErr) { DiscardAppDefaults(); ... start-up fails ... }
//   if (report.source == DefaultsSource::BuiltInFileSetAside) ... tell the user (keptAs) ...
//   // an orderly exit
//   if (SetAppDefaults(&CurrentPubChange()->settings) == 0)
//       lc::IgnoreCode(WriteDefaultsFile(CurrentPub().defaultsStore, ...), "...");
//
// What other folders do is reached through their service tables (store/Services.h): the
// colour engine and the colour and layer lists (ColorServices), the defaults file's path
// (DialogsServices), the installed rule sets (ComposeServices), the column guides
// (ToolsServices), the style list (TextServices) and the measurement units of the rulers and
// the control palette (ViewServices, PaletteServices). Each operation below names the tables
// it needs; one missing answers kErrServiceMissing before anything changes.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"
#include "platform/store/Store.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

struct DEFAULTSREC;
struct MasterPageRecord;

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and read in place");

// ---- The ten default lists ---------------------------------------------------------------

inline constexpr std::size_t kDefaultListCount = 10;

// Positions of the lists in DEFAULTSLISTS and in the file. The word of DEFAULTSREC that
// ReadDefaults installs each list id into is given beside it.
inline constexpr std::size_t kDefaultsRecordPos = 0;    // the DEFAULTSREC (one record)
inline constexpr std::size_t kDefaultColorsPos = 1;     // colours, word 16
inline constexpr std::size_t kDefaultStylesPos = 2;     // styles, word 14
inline constexpr std::size_t kDefaultFontsPos = 3;      // font records (none built in), word 8
inline constexpr std::size_t kDefaultMastersPos = 4;    // master pages, word 4
inline constexpr std::size_t kDefaultInksPos = 5;       // inks, word 18
inline constexpr std::size_t kDefaultPDataPos = 6;      // private-data index, word 2442
inline constexpr std::size_t kDefaultLayersPos = 7;     // layers, word 2444
inline constexpr std::size_t kDefaultFrameOptsPos = 8;  // named frame options, word 2460
inline constexpr std::size_t kDefaultRuleSetsPos = 9;   // line-breaking rule sets, word 28

// Record type and record size of each position. The file header repeats the sizes, and a
// file whose sizes differ is refused.
inline constexpr std::uint8_t kDefaultListTypes[kDefaultListCount] = {24, 21, 20, 19, 47,
                                                                      48, 6,  49, 42, 51};
inline constexpr std::uint16_t kDefaultListSizes[kDefaultListCount] = {2474, 210, 354, 94, 508,
                                                                       64,   22,  46,  162, 72};
// The colour-management settings block: one byte a record.
inline constexpr std::uint8_t kDefaultsSettingsType = 46;

#pragma pack(push, 1)

// The defaults-lists record, 118 bytes; one instance in memory (GetAppDefaultsLists), and the
// same bytes at offset 6 of the defaults file's header:
//   offset  size    meaning
//   0       10 x 2  record size of each list (written from kDefaultListSizes)
//   20      10 x 2  number of records of each list (filled when the file is written or read)
//   40      10 x 2  list id of each list in the defaults store; -1 none
//   60      10 x 4  byte sum of each list's records (bytes added as unsigned, modulo 2^32)
//   100     2       list id of the colour-management settings block (type 46); -1 none
//   102     4       length of that block in bytes
//   106     4       cleared whenever the byte sums are computed
//   110     2       list id of the colour working copy (a type-23 colour array); -1 none
//   112     2       list id of the styles working copy (type 20); -1 none
//   114     2       list id of the frame-options working copy (type 42); -1 none
//   116     2       changed: set while built-in defaults are built and after a failed write;
//                   the next SetAppDefaults writes the file. Cleared after each read or write.
struct DEFAULTSLISTS {
    std::uint16_t recordSizes[kDefaultListCount];
    std::uint16_t counts[kDefaultListCount];
    std::int16_t listIds[kDefaultListCount];
    std::uint32_t sums[kDefaultListCount];
    std::int16_t settingsListId;
    std::uint32_t settingsLength;
    std::uint32_t word106;
    std::int16_t colorArrayId;
    std::int16_t stylesCopyId;
    std::int16_t frameOptsCopyId;
    std::uint16_t changed;
};

// A named frame-options record (store record type 42), 162 bytes: the frame options of
// FrameOptions.h's FRAMEOPTS with a name, little-endian:
//   offset  size  meaning
//   0       1     stroke byte (SEGMENT byte 32)
//   1       1     stroke byte (SEGMENT byte 33)
//   2       2     0
//   4       4     stroke weight
//   8       1     fill byte
//   9       1     corner byte
//   10      6     attribute words 40, 42, 44
//   16      8     insets left, top, right, bottom, twips
//   24      1     option byte 58
//   25      1     horizontal alignment
//   26      1     vertical alignment
//   27      1     fitting
//   28      32    name, zero-terminated
//   60      2     first option word
//   62      2     second option word
//   64      1     proportional scaling
//   65      93    0
//   158     4     the record id the store gives it
struct NAMEDFRAMEOPTS {
    std::uint8_t stroke32;
    std::uint8_t stroke33;
    std::uint16_t reserved2;
    std::uint32_t strokeWeight;
    std::uint8_t fill;
    std::uint8_t corner;
    std::uint16_t attr40;
    std::uint16_t attr42;
    std::uint16_t attr44;
    std::int16_t insets[4];
    std::uint8_t option58;
    std::uint8_t hAlign;
    std::uint8_t vAlign;
    std::uint8_t fitting;
    char name[32];
    std::uint16_t optionWord1;
    std::uint16_t optionWord2;
    std::uint8_t proportional;
    std::uint8_t reserved65[93];
    std::int32_t recordId;
};

#pragma pack(pop)

static_assert(sizeof(DEFAULTSLISTS) == 118);
static_assert(offsetof(DEFAULTSLISTS, counts) == 20);
static_assert(offsetof(DEFAULTSLISTS, listIds) == 40);
static_assert(offsetof(DEFAULTSLISTS, sums) == 60);
static_assert(offsetof(DEFAULTSLISTS, settingsListId) == 100);
static_assert(offsetof(DEFAULTSLISTS, settingsLength) == 102);
static_assert(offsetof(DEFAULTSLISTS, word106) == 106);
static_assert(offsetof(DEFAULTSLISTS, colorArrayId) == 110);
static_assert(offsetof(DEFAULTSLISTS, stylesCopyId) == 112);
static_assert(offsetof(DEFAULTSLISTS, frameOptsCopyId) == 114);
static_assert(offsetof(DEFAULTSLISTS, changed) == 116);

static_assert(sizeof(NAMEDFRAMEOPTS) == 162);
static_assert(offsetof(NAMEDFRAMEOPTS, strokeWeight) == 4);
static_assert(offsetof(NAMEDFRAMEOPTS, fill) == 8);
static_assert(offsetof(NAMEDFRAMEOPTS, attr40) == 10);
static_assert(offsetof(NAMEDFRAMEOPTS, insets) == 16);
static_assert(offsetof(NAMEDFRAMEOPTS, option58) == 24);
static_assert(offsetof(NAMEDFRAMEOPTS, fitting) == 27);
static_assert(offsetof(NAMEDFRAMEOPTS, name) == 28);
static_assert(offsetof(NAMEDFRAMEOPTS, optionWord1) == 60);
static_assert(offsetof(NAMEDFRAMEOPTS, proportional) == 64);
static_assert(offsetof(NAMEDFRAMEOPTS, recordId) == 158);

inline constexpr std::uint8_t kNamedFrameOptsType = 42;

// ---- The defaults file --------------------------------------------------------------------
// A plain file, little-endian:
//   1. the 128-byte header:
//        0    2    0x8632
//        2    2    128, the header's length
//        4    2    checksum word: its low byte makes the 8-bit sum of all 128 bytes 0xFF,
//                  its high byte is 0
//        6    118  DEFAULTSLISTS (its bytes 116-117, header 122-123, the changed flag)
//        124  4    the length of the defaults in bytes (parts 1-4)
//   2. each list in position order, its records back to back (the header's count of them);
//   3. for every private-data index record (position 6) whose data-list id (byte 14) is not
//      -1, in order: a 16-bit byte count and that many bytes of the data list;
//   4. the colour-management settings block, as many bytes as the header's length field;
//   5. from the length at byte 124 to the end of the file, the program's settings block when
//      there is one (the trailer source below); its own reader checks it, the defaults reader
//      leaves it alone.
// A list of more than 65,535 records, or a data list of more than 65,535 bytes, cannot be
// counted in the file: WriteDefaultsFile refuses it (kErrStoreTooLarge) and writes nothing.

inline constexpr std::size_t kDefaultsHeaderSize = 128;
inline constexpr std::uint16_t kDefaultsFileSignature = 0x8632;
inline constexpr std::size_t kDefaultsListsAt = 6;
inline constexpr std::size_t kDefaultsFileLengthAt = 124;
// The largest defaults file read or written; a larger one counts as damaged. The built-in
// defaults take about 8 KB.
inline constexpr std::uint32_t kMaxDefaultsFileSize = 64u << 20;
// What every write of the defaults file appends after the defaults (the program's settings
// block): the source fills *out, or answers a code that stops the write with the old file
// kept. Null (the default): nothing is appended.
using DefaultsTrailerSource = lc::ErrCode (*)(std::vector<std::uint8_t>* out);
void SetDefaultsTrailerSource(DefaultsTrailerSource source);
// Room for a path of the defaults file with its NUL, as a file spec holds one.
inline constexpr std::size_t kDefaultsPathSize = 260;

// Codes: a header whose signature or length word is wrong (also a file shorter than the
// header); a size table, checksum, list sum or layout that does not match.
inline constexpr lc::ErrCode kErrDefaultsHeader = 6605;
inline constexpr lc::ErrCode kErrDefaultsDamaged = 6606;

// Alerts: the defaults file cannot be opened, cannot be created; the colour engine cannot be
// used.
inline constexpr std::int16_t kAlertDefaultsOpen = 8020;
inline constexpr std::int16_t kAlertDefaultsCreate = 8021;
inline constexpr std::int16_t kAlertColorEngine = 9101;

// The suffix of the name a damaged defaults file is kept under, beside the file.
inline constexpr char kDamagedDefaultsSuffix[] = ".damaged";

// ---- The colour array of a colour list -------------------------------------------------------

// Copies the names of the colour list `colorListId` of `store` into a new type-23 colour array
// (38-byte name entries), one entry a colour in order: {flags 0, value its index, name its
// name}. *arrayId its id; -1, with nothing left made, on failure (the store's code;
// kErrRefused for a null arrayId). The store's own tests and fuzz target answer
// duplicateColorArray with it; the program's colour table builds the sorted colour name index
// instead (color/ColorList.h, DuplicateColorArray).
[[nodiscard]] lc::ErrCode BuildColorNameArray(HSTORE store, std::int16_t colorListId,
                                              std::int16_t* arrayId);

// Asked once before each step of reading the defaults file (open, read) and of writing it
// (create, write, flush, rename: platform/base/DurableWrite.h); an injected failure fails
// that step as an I/O error would.
lc::FaultInjector& DefaultsFileFaults();

// ---- The state ------------------------------------------------------------------------------

// The one DEFAULTSLISTS in memory: every id -1 until the defaults are loaded.
[[nodiscard]] const DEFAULTSLISTS& GetAppDefaultsLists();

// The handles ReadDefaults opened on the defaults store: those also in the current state
// (colours, inks, font records, rule sets) and the three working copies. 0 when closed.
struct DefaultsHandles {
    HSTORELIST colors;
    HSTORELIST inks;
    HSTORELIST fonts;
    HSTORELIST ruleSets;
    HSTORELIST colorArray;
    HSTORELIST stylesCopy;
    HSTORELIST frameOptsCopy;
    // The names of the styles copy (a name list of the defaults store made for the styles
    // palette and menu while no publication is open), and its id.
    HSTORELIST styleNames;
    std::int16_t styleNamesId = -1;
};
[[nodiscard]] const DefaultsHandles& GetDefaultsHandles();

// ---- Operations -----------------------------------------------------------------------------

// A new, empty defaults store: the extended record-type table, no callbacks. *store 0 on
// failure (kErrNoMemory, or the store's code).
[[nodiscard]] lc::ErrCode CreateDefaultsStore(HSTORE* store);

// Copies the application defaults record (position 0) of the current defaults store
// (CurrentPub().defaultsStore) into *out, or the built-in record when the defaults have no
// such list or it is empty (BuildDefaultsRecord's code when even that fails); a record the
// store fails to give answers the store's code (*out untouched: the built-in record must never
// stand in for the user's because of a passing failure). Copies master page 0 into the current
// master record (left as it is without one); makes the defaults store the current store;
// installs the list ids into *out's words; sets the units, the current layer key 1 and byte
// 929 to the layer count modulo 27. With `open` nonzero, first closes the handles an earlier
// call opened, then opens the colours, inks, font records, the three working copies and the
// rule sets (a list that cannot be opened leaves its handle 0) and rebinds the style and layer
// palettes. Answers reloadColorList's code for the colour working copy. kErrRefused for a null
// out; kErrServiceMissing, with nothing changed, without the view, palettes, text or colour
// table.
[[nodiscard]] lc::ErrCode ReadDefaults(DEFAULTSREC* out, std::int16_t open);

// With a publication open (the shell's countOpenPubs above 0), does nothing: kNoErr and
// *openPubs (may be null) the count. Otherwise *openPubs 0 and ReadDefaults(out, 1).
// kErrServiceMissing without the shell's table.
[[nodiscard]] lc::ErrCode ReadAppDefaults(DEFAULTSREC* out, std::int16_t* openPubs = nullptr);

// Where the loaded defaults came from.
enum class DefaultsSource {
    File,                  // the defaults file
    BuiltIn,               // built in: no file could be opened
    BuiltInFileSetAside,   // built in: the file was damaged or could not be read, and is
                           // kept under keptAs (empty when even that failed; the file is then
                           // not written over in this run)
};
struct DefaultsLoadReport {
    DefaultsSource source = DefaultsSource::BuiltIn;
    lc::ErrCode fileCode = lc::kNoErr;   // why the file was not used; kNoErr from the file
    char keptAs[kDefaultsPathSize + sizeof kDamagedDefaultsSuffix] = {};
};

// Fills the defaults store from the defaults file, makes the three working copies and reads
// the defaults into *out (ReadDefaults with open 1). When no file can be opened, or the file
// is damaged or cannot be read, the built-in defaults are built instead and *report (may be
// null) says so; a damaged or unreadable file is first renamed to "<path>.damaged" (replacing
// an older one), so that no later write destroys it. A failure of the colour engine, of the
// store or of memory answers its code with nothing kept: the defaults store and
// GetAppDefaultsLists() are as they were. kErrRefused while defaults are loaded
// (DiscardAppDefaults first), without a defaults store, or for a null out; kErrServiceMissing
// without the colour, compose, tools, dialogs, view, palettes or text table, or those the
// built-in record needs. Alerts go through the shell's table when it is registered.
[[nodiscard]] lc::ErrCode LoadAppDefaults(DEFAULTSREC* out, DefaultsLoadReport* report = nullptr);

// Stores *record as the application defaults and writes the defaults file when anything
// changed: 1 when it wrote the file, else 0. Answers 0 and changes nothing while a publication
// is open, while the current store is not the defaults store, while the colours, inks or a
// working copy is not open, or with two colours or fewer. Otherwise it closes the defaults
// handles, takes the list ids of words 16, 18, 14, 2460, 8 and 28 into the lists and sets the
// first five of those words to -1; the caller reads the defaults again (ReadAppDefaults)
// before using them. A failed store change or write answers 0 with the changed flag set, so
// that the next call writes. With `writeUnchanged` (an orderly exit) the file is written even
// when nothing of the defaults changed, so that what is appended to it (the program's
// settings block) is current.
[[nodiscard]] std::int16_t SetAppDefaults(DEFAULTSREC* record, bool writeUnchanged = false);

// Closes the defaults handles and deletes every default list, the settings block and the
// working copies from the defaults store; GetAppDefaultsLists() is all -1 afterwards.
void DiscardAppDefaults();

// Closes the handles ReadDefaults opened and clears them, in the current state too where it
// still holds them.
void CloseDefaultsHandles();

// Reads the defaults file (the path the dialogs table's openDefaultsFile answers) into new
// lists of `store`:
// *lists gets the file's DEFAULTSLISTS with the new list ids, counts and sums, and its changed
// flag clear. The whole file is checked before the store is changed: kErrDefaultsHeader,
// kErrDefaultsDamaged; kErrSpecNoFile (platform/memory) when the file does not exist,
// kErrSpecRefused when it may not be read, kErrSeekFailed when reading fails; the path's code;
// kErrServiceMissing without the dialogs or colour table (ReadDefaultsImage: colour only).
// A colour engine that cannot be used shows alert 9101 and answers its code with
// *engineFailed (may be null) set. On any failure nothing is left in the store and *lists is
// as it was but for the changed flag, which is cleared in every case.
[[nodiscard]] lc::ErrCode LoadDefaultsFile(HSTORE store, DEFAULTSLISTS* lists, bool* engineFailed);
// The same over a file image already in memory (size bytes at data).
[[nodiscard]] lc::ErrCode ReadDefaultsImage(HSTORE store, DEFAULTSLISTS* lists,
                                            const std::uint8_t* data, std::size_t size,
                                            bool* engineFailed);

// Writes the default lists of `store` into the defaults file (the path the dialogs table's
// createDefaultsFile answers), durably: a new file beside the old one, flushed, renamed over it. Recomputes the
// counts and sums into *lists, puts the current colour settings into the settings block, and
// clears the changed flag once the file is written. A failed write leaves the old file, the
// changed flag set, shows alert 8021 when the shell's table is there and answers its code
// (kErrDurableCreate/-Write/-Rename, platform/base). kErrStoreTooLarge, with nothing written,
// for a list above 65,535 records, a data list above 65,535 bytes or a file above
// kMaxDefaultsFileSize; kErrRefused while a damaged file could not be set aside in this run;
// kErrServiceMissing, with nothing changed, without the dialogs or colour table.
[[nodiscard]] lc::ErrCode WriteDefaultsFile(HSTORE store, DEFAULTSLISTS* lists);

// Creates the ten lists and the settings block in `store` and fills them with the built-in
// defaults; sets the changed flag. On failure every list made is deleted again and the ids are
// -1. A colour engine that cannot be used shows alert 9101 (when the shell's table is
// registered) and answers kErrRefused. kErrServiceMissing without the colour, compose or tools
// table, or those the built-in record needs (text, postscript, dialogs).
[[nodiscard]] lc::ErrCode BuildBuiltInDefaults(HSTORE store, DEFAULTSLISTS* lists);

// Sets the ten ids and the settings-block id to -1, then makes the ten lists and the settings
// block. On failure the lists made keep their ids (DeleteDefaultLists removes them).
[[nodiscard]] lc::ErrCode CreateDefaultLists(HSTORE store, DEFAULTSLISTS* lists);
// Deletes every list *lists names (for the private-data index first the data list of each
// record) and the settings block, and sets their ids to -1. The working copies are not
// touched. A list that cannot be deleted is recorded (lc::Fail) and keeps its id.
void DeleteDefaultLists(HSTORE store, DEFAULTSLISTS* lists);
// The counts and byte sums of the ten lists into *lists, word 106 cleared; a list of id -1
// counts 0. The store's code of the first list that cannot be walked, kErrStoreTooLarge for a
// list above 65,535 records (*lists as it was on either).
[[nodiscard]] lc::ErrCode ComputeDefaultListSums(HSTORE store, DEFAULTSLISTS* lists);

// Checks a 128-byte header: kErrDefaultsHeader for a wrong signature or length word,
// kErrDefaultsDamaged for a size table other than kDefaultListSizes or a checksum that does not
// make the 8-bit sum 0xFF.
[[nodiscard]] lc::ErrCode CheckDefaultsHeader(const std::uint8_t* header);
// Writes the signature, the length word and the size table into a 128-byte header, then the
// checksum word over the whole header.
void MakeDefaultsHeader(std::uint8_t* header);

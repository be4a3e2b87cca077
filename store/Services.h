// The tables of services through which store/ reaches the folders above it, and the
// font-mapping library that is not built yet. store/ may not link any of them.
//
// The convention, the one way every service between the floors works:
//   1. One table per providing folder: a struct of function pointers named for that folder
//      (TextServices for text/, ToolsServices for tools/, ...). Each operation sits in exactly
//      one table, the one of the folder that owns it.
//   2. One registration call per table, RegisterServices(table), made by that folder at
//      start-up. It copies the table; a table with a null entry is refused with kErrRefused
//      and the registration stays as it was, so a registered table is always complete.
//   3. A caller in store/ asks for the table where it needs it, with GetServices(&table),
//      before it changes anything. A table not registered answers kErrServiceMissing (through
//      lc::Fail) and the caller hands that code back. Nothing stands in silently for a missing
//      folder; where an operation defines what happens without its service, its header says
//      so (a font mapping that cannot run leaves the names as they are).
//   4. ListUnregisteredServices() names every entry of every table not registered. Start-up
//      requires it to name nothing of a folder the program is built with.
//   5. Inside store/ calls are direct; a table is never a way round a call within one folder.
//
//   // In tools/, at start-up:
//   ToolsServices tools{};
//   tools.invalSegment = &InvalSegment;   // ... and every other entry
//   if (lc::ErrCode err = RegisterServices(tools); err != lc::kNoErr) return err;
//
//   // In store/, where the service is needed:
//   const ToolsServices* tools = nullptr;
//   if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr) return err;
//   tools->invalSegment(seg);
//
// Registration is process-wide and meant for start-up, shutdown and tests, not for concurrent
// use.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct DEFAULTSREC;
struct SEGMENT;
struct ShortRect;
struct _FILESPEC;

// A table asked for that its folder has not registered.
inline constexpr lc::ErrCode kErrServiceMissing = -501;

// ---- text/: the text model ----------------------------------------------------------------

struct TextServices {
    // Fills the program's default type spec (kTypeSpecSize bytes), paragraph spec
    // (kParaSpecSize) and tab spec (kTabSpecSize) in place, each area cleared first. `metric`
    // is the program's metric-measure switch.
    void (*initDefaultSpecs)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                             std::uint8_t* tabSpec, bool metric);
};

// ---- view/: page display and the publication window -----------------------------------------

struct ViewServices {
    // The front view's horizontal half-scale word (half of its first scale word).
    std::int16_t (*viewHalfScale)();
};

// ---- app/: the application shell, alerts and the progress indicator -------------------------

struct ShellServices {
    // Shows the alert with that message number.
    void (*errorAlert)(std::int16_t message);
    // One level of the progress indicator: opened with `steps` steps standing for `total`
    // units, moved to `done` units, its first text line set (system code page,
    // NUL-terminated), closed.
    void (*openProgressLevel)(std::int16_t steps, std::int32_t total);
    void (*stepProgressTo)(std::int32_t done);
    void (*setProgressFirstLine)(const char* text);
    void (*closeProgressLevel)();
};

// ---- tools/: tools and object manipulation ----------------------------------------------------

struct ToolsServices {
    // The tool state; 1 means no publication is open.
    std::int16_t (*toolState)();
    // Invalidates one object's screen area (a deleted selected object is redrawn away).
    void (*invalSegment)(const SEGMENT* seg);
    // Invalidates every non-proxy object of the layer `key` in `list`.
    void (*invalLayerSegs)(HSTORELIST list, std::int32_t key);
    // Invalidates the whole publication view.
    void (*invalPubView)();
    // Draws (show 1) or erases the selection handles of a selected object.
    void (*drawSegHandles)(const SEGMENT* seg, std::int16_t show);
    // Marks the text blocks whose wrap the object affects; recomputes the marked ones.
    void (*markWrapAffectedBlocks)(const SEGMENT* seg);
    void (*recomputePageTextWrap)();
    // Re-applies master-page text wrap to the pages first..last (indexes in the page list).
    void (*applyMasterWraps)(std::int32_t first, std::int32_t last, std::uint16_t kind,
                             const ShortRect* rect);
    // The bounds of a page object including rotation and skew: true with *out set, false when
    // they cannot be computed (the callers then use the stored bounds).
    bool (*getSegBounds)(const SEGMENT* seg, ShortRect* out);
    // Sets the base rectangle of a polygon, scaling its points with it (the object
    // transformation of the tools).
    void (*resizePolygonBase)(SEGMENT* polygon, const ShortRect* rect);
};

// ---- edit/: text editing in the layout view, selection, copy and paste ------------------------

struct EditServices {
    // Deselects the objects of the layer `key` on the current page.
    void (*deselectLayerObjects)(std::int32_t key);
    // Selects the objects of the current page of the layer `key`, adding to the selection
    // when `add` is nonzero.
    void (*selectLayerObjects)(std::int32_t key, std::int16_t add);
    // The object list and the frame-content list of the current internal clipboard slot; 0
    // when there is none.
    HSTORELIST (*clipboardObjectList)();
    HSTORELIST (*clipboardContentList)();
};

// ---- palettes/: the palettes ------------------------------------------------------------------

struct PaletteServices {
    // The layers palette: a row changed, a row was inserted.
    void (*layerRowChanged)(std::int32_t index);
    void (*layerRowInserted)(std::int32_t index);
};

// ---- color/: colours, inks, layers and master pages -------------------------------------------

struct ColorServices {
    // Reduces 16-bit colour components to bytes with rounding: out[0..2] red, green, blue,
    // out[3] = 0.
    void (*rgbTo8Bit)(std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                      std::uint16_t blue);
    // Releases the colours a placed graphic names, before the object is deleted.
    void (*releaseGraphicColors)(SEGMENT* seg);
};

// ---- dialogs/: dialogs for files, type, paragraphs and settings -------------------------------

struct DialogsServices {
    // Converts, in place, the print and page settings inside one publication state record
    // (record type 24) read from the other byte order; it receives the record's first byte
    // after store/ has converted the fields it owns.
    void (*convertPrintFields)(std::uint8_t* record);
    // Fills the three 256-byte target device, driver and port names of the record.
    void (*getTargetDeviceNames)(DEFAULTSREC* record);
};

// ---- postscript/: PostScript generation -------------------------------------------------------

struct PostScriptServices {
    // The four process-ink defaults (cyan, magenta, yellow, black); kNoErr, or a code with
    // the outputs unchanged.
    lc::ErrCode (*getProcessInkDefaults)(std::uint16_t* cyan, std::uint16_t* magenta,
                                         std::uint16_t* yellow, std::uint16_t* black);
};

// ---- exchange/: placed graphics, links, OLE and the clipboard ---------------------------------

// The link code's conversion mode the byte-order translation asks for.
inline constexpr std::uint16_t kLinkConvertByteOrder = 4096;

struct ExchangeServices {
    // Converts the image fields of one type-7 record read from the other byte order (it
    // receives the record's first byte).
    void (*convertImageFields)(std::uint8_t* record);
    // Puts the link code into a conversion mode before a run of link records is converted.
    void (*setLinkConvertMode)(std::uint16_t mode);
    // Converts the link code's own fields of one link record (type 16, 332 bytes).
    void (*convertLinkFields)(std::uint8_t* record);
    // The publication file's embedded-object pool while a store is copied into another file;
    // both specs are open. Copies the pool of `source`'s file into `target`'s; closes the pool
    // the copy opened in the target; the finishing step of a copy that succeeded. Each answers
    // 0 or the failure's code.
    lc::ErrCode (*copyObjectPool)(_FILESPEC* source, _FILESPEC* target);
    lc::ErrCode (*closeObjectPool)(_FILESPEC* target);
    lc::ErrCode (*finishPoolCopy)(_FILESPEC* source, _FILESPEC* target);
};

// ---- hyperlinks/: hyperlinks ------------------------------------------------------------------

struct HyperlinkServices {
    // Drops the object's hyperlink, when it has one, before the object is deleted.
    void (*deleteObjectHyperlink)(SEGMENT* seg);
};

// ---- convert/: publication conversion ---------------------------------------------------------

struct ConvertServices {
    // Converts an older store into the current record layout: `target` was created from the
    // current description and is filled from `source`. 0, or the code of the failed step.
    std::int16_t (*convertFile)(HSTORE source, HSTORE target);
};

// ---- platform/fontmap: the font-mapping library (not built yet) -------------------------------

// A font name as the mapping sees it: at most 63 bytes and a NUL, as a font record holds it.
inline constexpr std::size_t kFontMapNameSize = 64;

// One mapping pass over the names of a run of font records: open a context, add every name in
// record order, map, read each mapped name back by the index it was added at, close. Every
// operation but the close answers 0 or a failure's code. The library sits on the platform
// floor; until it exists the program registers it here at start-up.
struct FontMapServices {
    lc::ErrCode (*openContext)(std::uint32_t* context);
    // `attributes` are the four bytes of the record after its name: character set, pitch and
    // family, and the 16-bit script of a vertical variant.
    lc::ErrCode (*addFont)(std::uint32_t context, const char* name,
                           const std::uint8_t* attributes);
    lc::ErrCode (*mapFonts)(std::uint32_t context);
    // Writes the mapped name of font `index` into name[0..kFontMapNameSize).
    lc::ErrCode (*getMappedName)(std::uint32_t context, std::uint16_t index, char* name);
    void (*closeContext)(std::uint32_t context);
};

// ---- Registration ------------------------------------------------------------------------------

// Copies the table in; kErrRefused, the registration unchanged, when an entry is null. A
// second registration of the same table replaces the first.
[[nodiscard]] lc::ErrCode RegisterServices(const TextServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ViewServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ShellServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ToolsServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const EditServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PaletteServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ColorServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const DialogsServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const PostScriptServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ExchangeServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const HyperlinkServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const ConvertServices& table);
[[nodiscard]] lc::ErrCode RegisterServices(const FontMapServices& table);

// *table the registered copy (valid until the next registration or UnregisterAllServices);
// kErrServiceMissing, through lc::Fail, and *table null while the table is not registered.
[[nodiscard]] lc::ErrCode GetServices(const TextServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ViewServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ShellServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ToolsServices** table);
[[nodiscard]] lc::ErrCode GetServices(const EditServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PaletteServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ColorServices** table);
[[nodiscard]] lc::ErrCode GetServices(const DialogsServices** table);
[[nodiscard]] lc::ErrCode GetServices(const PostScriptServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ExchangeServices** table);
[[nodiscard]] lc::ErrCode GetServices(const HyperlinkServices** table);
[[nodiscard]] lc::ErrCode GetServices(const ConvertServices** table);
[[nodiscard]] lc::ErrCode GetServices(const FontMapServices** table);

// Drops every registration: shutdown, and tests between cases.
void UnregisterAllServices();

// One entry of a table that is not registered: the folder that provides the table (as the
// source tree names it, "tools", "platform/fontmap") and the entry's name.
struct MissingService {
    const char* provider;
    const char* entry;
};
// Every entry of every table not registered, table by table in the order of this header.
[[nodiscard]] std::vector<MissingService> ListUnregisteredServices();

// The service table of exchange/: placed graphics, links, OLE and the clipboard. How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/StoreDesc.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SEGMENT;
struct ShortRect;
struct _FILESPEC;
struct SegDrawProcTable;
struct PUBCONTEXT;
struct LINKREC;

// An object's link record id in the transfer block and the id of the record its read placed
// in the destination (another when the destination's list already had the first).
struct TransferObjectId {
    std::int32_t carried;
    std::int32_t placed;
};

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
    // A copied embedded or linked object's data: the sub-storage of link record `fromId` of
    // `from` copied into the pool of `to` for the copy's link record `toId`. 0, also when the
    // original keeps none; else the failure, and nothing is left under `toId`.
    lc::ErrCode (*copyObjectData)(HSTORE from, std::int32_t fromId, HSTORE to, std::int32_t toId);
    // The object pool of a clipboard context that goes to another program with the transfer
    // block: the sub-storages of `source`'s objects written into the pool file at `path` (made
    // empty for it); and a pool file read into `dest`, each object's sub-storage (by its carried
    // id) under the link record the block's read placed for it (`ids`, `count` pairs). 0 or the
    // failure's code; a failed read leaves no sub-storage of the file in dest's pool.
    lc::ErrCode (*writeTransferPool)(const PUBCONTEXT& source, const char* path);
    lc::ErrCode (*readTransferPool)(const char* path, PUBCONTEXT* dest,
                                    const TransferObjectId* ids, std::size_t count);
    // Drawing: fills the drawing-procedure table of an output kind (kSegDrawScreen,
    // kSegDrawPostScript, other); records the device rectangle being drawn for the placed-object
    // code; after a paint, redraws the selection feedback when its state word is 1.
    void (*initSegDrawProcs)(SegDrawProcTable* table, std::int16_t outputKind);
    void (*setDrawArea)(const ShortRect* deviceRect);
    void (*redrawSelectionFeedback)(std::int16_t flag);
    // PostScript output: the picture an embedded or linked object (kind 2) keeps of itself,
    // as top-down RGB rows; kErrRefused when it has none that reads.
    lc::ErrCode (*readObjectPicture)(const SEGMENT* seg, std::int32_t* width,
                                     std::int32_t* height, std::vector<std::uint8_t>* rgb);
    // A place a script or plug-in asks for: the existing file `spec` placed as File > Place
    // places it, without its dialogs. Kind 0 makes a new item, 1 replaces and 2 inserts into
    // the text selection (anything else, or no selection to take it: a new item). Bit i of
    // `given` says that options[i] replaces place option i + 1 (options 1-3 start as the three
    // the Place dialog keeps, option 4 as 0). `pairs` (may be null) holds the import filter's
    // option pairs. *toolState takes the state the place leaves. 0, also for a place the user
    // stopped; another failure has shown its alert (8601) and is answered.
    lc::ErrCode (*placeFileByCommand)(_FILESPEC* spec, std::int16_t kind,
                                      const std::int32_t* options, std::uint8_t given,
                                      const char* pairs, std::int16_t* toolState);
    // The document of a URL a script names (http, ftp or file), downloaded into a new file of
    // the download folder the online preferences name; `path` (`size` bytes) takes that file's
    // path. 0, or the failure (its alert shown; no file left); the service-missing code without
    // the shell's web client.
    lc::ErrCode (*fetchUrlByCommand)(const char* url, char* path, std::size_t size);
    // Whether the server of the embedded or linked object of link record `link` cannot be
    // had, so that its link cannot be bound to its source. False for every record without the
    // embedded-object code.
    bool (*isOleServerMissing)(HSTORE store, const LINKREC& link);
    // What the links manager asks of an embedded or linked object: the user type its class
    // record names (false, `out` empty, when none reads); the byte size of its data (0 when not
    // known); a linked object pointed at the file of `spec`, `update` reading the file's time
    // (0 or the object code's failure, nothing changed then).
    bool (*oleUserType)(HSTORE store, const LINKREC& link, char* out, std::size_t size);
    std::uint32_t (*oleObjectDataSize)(const PUBCONTEXT* ctx, std::int32_t linkId);
    lc::ErrCode (*changeOleLinkSource)(const PUBCONTEXT* ctx, std::int32_t linkId,
                                       const _FILESPEC& spec, bool update);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ExchangeServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ExchangeServices** table);

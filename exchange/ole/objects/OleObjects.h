// Embedded and linked objects as page objects (kind 2): an object made from a file, its link
// record and its sub-storage in the publication's object pool, tied by the link record's id;
// drawing from the object's cached presentation; and the package server's verb, which hands
// the file to the desktop's opener.
//
//   PUBCONTEXT ctx{};
//   GetPubContext(&ctx);
//   std::int32_t id = -1;
//   if (lc::ErrCode err = CreateOleObjectFromFile(&ctx, kOleKindFromFile, path, &id); ...)
//
// The package server keeps an embedded file's bytes in "\1Ole10Native" and a linked file's path
// alone (no copy), and an icon in "\2OlePres000". Objects of other servers, which cannot be
// run here, keep their sub-storage as it is and draw from their presentation too; an object
// whose presentation is missing or damaged draws as the grey placeholder.
#pragma once

#include "exchange/links/LinkRecords.h"
#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SEGMENT;

// The creation kinds this build makes (Insert Object's "from file" and "link to file").
inline constexpr std::int16_t kOleKindFromFile = 2;
inline constexpr std::int16_t kOleKindLinkToFile = 4;

// Codes: a general failure; the source cannot be read or embedded; the verb failed; the linked
// file is not there; a link cannot be made or its file is missing. Alert context of verbs and
// of Insert Object.
inline constexpr lc::ErrCode kErrOleGeneral = 6812;
inline constexpr lc::ErrCode kErrOleSourceUnreadable = 6815;
inline constexpr lc::ErrCode kErrOleLinkUnavailable = 6816;
inline constexpr lc::ErrCode kErrOleLinkFailed = 6819;
inline constexpr std::int16_t kAlertOleObject = 8913;

// Kind word (link record byte 320): high nibble 2 embedded, 1 linked; bits 8-9 an OLE object.
inline constexpr std::uint16_t kOleKindEmbedded = 0x2000;
inline constexpr std::uint16_t kOleKindLinked = 0x1000;
inline constexpr std::uint16_t kOleKindNibbleMask = 0xF000;
inline constexpr std::uint16_t kOleObjectBits = 0x0100;

// The package icon's size at actual size, in screen pixels, and the screen's pixels per inch.
inline constexpr std::int16_t kOleIconPixels = 64;
inline constexpr std::int32_t kOleScreenPixelsPerInch = 96;

// A new kind-2 object on ctx's current page, centred on the page, with its link record and
// sub-storage: kind kOleKindFromFile embeds the file's bytes, kOleKindLinkToFile links to it.
// *linkId the link record's id. 6815 (embedded) or 6819 (linked) when the file cannot be read;
// 6812 when the object cannot be stored; nothing of the object remains after a failure.
[[nodiscard]] lc::ErrCode CreateOleObjectFromFile(PUBCONTEXT* ctx, std::int16_t kind,
                                                  const char* path, std::int32_t* linkId);

// The class of the package server's objects in registry form, and their user type.
inline constexpr const char* kOlePackageClass = "{0003000C-0000-0000-C000-000000000046}";
inline constexpr const char* kOlePackageUserType = "Package";
inline constexpr std::size_t kOleClassTextMax = 50;
inline constexpr std::size_t kOleUserTypeMax = 40;

// The class-name record of an object: a byte list of one record, u16 class-text length, u16
// user-type length, the class text (at most 50 characters), the user type (at most 40), no
// terminators. *listId the new list (-1 on failure, when nothing is left).
[[nodiscard]] lc::ErrCode WriteOleClassRecord(HSTORE store, const std::string& classText,
                                              const std::string& userType, std::int16_t* listId);
// The record of list `listId` into the two buffers, each only when it fits with its
// terminator (an empty string otherwise). 0xFFFF for no record (-1) or one that does not read
// (too short, lengths past its end or over their limits).
[[nodiscard]] lc::ErrCode ReadOleClassRecord(HSTORE store, std::int16_t listId, char* classText,
                                             std::size_t classSize, char* userType,
                                             std::size_t userSize);

// The object's size at actual size, `width` x `height` screen pixels: the frame (its bounds)
// that size in page units, each side at most the pasteboard's less twice the selection-handle
// size, centred where the frame was; the crop and natural rectangles {0, 0, width, height}.
void SetOleObjectSize(SEGMENT* seg, std::int16_t width, std::int16_t height);

// The drawing procedure of kind 2 (slot 16 of the drawing-procedure table): the object's cached
// presentation stretched over its device bounds. 0 drawn; 0xFFFF not drawn (no presentation, a
// damaged one, no drawing DC): the pipeline then draws the placeholder.
std::uint16_t DrawOleObject(SEGMENT* seg, const ShortRect* area);

// The object's cached presentation as top-down RGB rows (8 bits a sample) for printing:
// kErrRefused, nothing given, for no presentation or a damaged one.
[[nodiscard]] lc::ErrCode ReadOleObjectPicture(const SEGMENT* seg, std::int32_t* width,
                                               std::int32_t* height, std::vector<std::uint8_t>* rgb);

// The object's link kind nibble (kOleKindEmbedded, kOleKindLinked) or 0 for a record that is
// not an OLE object's.
[[nodiscard]] std::uint16_t OleLinkKind(const LINKREC& link);

// The one selected page object of ctx's page list when it is an OLE object: its link id in
// *linkId and its link record in *link (either may be null). False when no object, several, or
// another kind is selected.
[[nodiscard]] bool FindSelectedOleObject(const PUBCONTEXT* ctx, std::int32_t* linkId,
                                         LINKREC* link);

// Verb `verb` of the object of link record `linkId` in ctx: the package server opens the file
// with "xdg-open" (found on PATH) and the path as its one argument; an embedded file is first
// copied into a new private folder (0700) under its own name. 6816 for a linked file that is
// not there, 6815 for an embedded object whose data cannot be read, 6812 for a verb the object
// does not have (OleObjectVerbs) or when the opener cannot be started. *opened (when not null) the path handed over.
[[nodiscard]] lc::ErrCode RunOleObjectVerb(PUBCONTEXT* ctx, std::int32_t linkId,
                                           std::int16_t verb, std::string* opened);

// The data of a copied object: the sub-storage of link record `fromId` in the pool of `from`'s
// file copied into the pool of `to`'s (opened, or made) under `toId`, the copy's link record;
// a deleted object's sub-storage still waiting under `toId` goes first. 0, also when the
// original keeps no sub-storage (the copy draws as the placeholder, as the original does);
// else the failure, and nothing is left under `toId`. Both stores may be the same.
[[nodiscard]] lc::ErrCode CopyOleObjectData(HSTORE from, std::int32_t fromId, HSTORE to,
                                            std::int32_t toId);

struct TransferObjectId;

// The object pool that goes with a transfer block to another program. The write makes `path`
// a compound file whose "ObjectPool" holds a copy of the sub-storage of each OLE object of
// `source`'s link list, under its link record's id. The read copies each sub-storage of such
// a file into the pool of `dest`'s file: the one under an id the block carried goes under the
// OLE object link record the block's read placed for it (`ids`, `count` pairs; the placed id
// differs when dest's list already had the carried one). A pair whose carried id the file
// does not hold, or whose placed id names no OLE object of dest, is passed by. 0; else the
// failure (6815 for a file that does not read), and nothing of the file is left in dest's
// pool.
[[nodiscard]] lc::ErrCode WriteOleTransferPool(const PUBCONTEXT& source, const char* path);
[[nodiscard]] lc::ErrCode ReadOleTransferPool(const char* path, PUBCONTEXT* dest,
                                              const TransferObjectId* ids, std::size_t count);

// ---- First use, size, source and server of an existing object ------------------------------

// The object of link record `linkId` made ready for use: an object an older publication keeps
// in the OLE 1 form (its stream in byte list 312) is converted into its sub-storage, the list
// deleted and 312 set to -1. 0 ready; -1 for a record that is not an OLE object's or names no
// class record (326); else the conversion's failure (6815 for a stream that does not read),
// and the record keeps its OLE 1 data. Drawing, printing and the verbs call it first.
[[nodiscard]] lc::ErrCode EnsureOleItem(const PUBCONTEXT* ctx, std::int32_t linkId);

// The byte size of the streams of the object's sub-storage; 0 when it is not known.
[[nodiscard]] std::uint32_t GetOleObjectDataSize(const PUBCONTEXT* ctx, std::int32_t linkId);

// A linked object pointed at the file of `newSpec`. While the current file is there and has
// another path, the new file must have the current one's four-character type; with the same
// path nothing is re-pointed and the type alone decides; a current file that is gone is
// always replaced. `update` then reads the file's time into the record (6813 when the file
// cannot be read). 0; 6819 for another type (nothing changed); 6812 for a record that is not
// a linked object's.
[[nodiscard]] lc::ErrCode ChangeOleLinkSource(const PUBCONTEXT* ctx, std::int32_t linkId,
                                              const _FILESPEC& newSpec, bool update);
inline constexpr lc::ErrCode kErrOleUpdateFailed = 6813;

// Kind-word bit 0x400: the object's class has no code of its own in this program.
inline constexpr std::uint16_t kOleForeignServer = 0x0400;
// Whether the server of an OLE object whose record carries kOleForeignServer cannot be had:
// true when its class record does not read or names a class other than the package server's
// (no other server runs here). False for every other record.
[[nodiscard]] bool IsOleServerMissing(HSTORE store, const LINKREC& link);

// The verbs of the object, in menu order (command 868 + n runs the n-th): the package
// server's one verb, 0 (the file handed to the desktop's opener); none for an object of
// another server, which cannot run here.
[[nodiscard]] std::vector<std::int16_t> OleObjectVerbs(const PUBCONTEXT* ctx, std::int32_t linkId);

// Puts DrawOleObject into the drawing-procedure tables (refilling the screen's). Always 0: a
// registration of the built folders.
lc::ErrCode RegisterOleObjectServices();

// The service table of exchange/: links and placed graphics (registered by the links code of
// exchange/). How a table is registered and asked for is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

struct SEGMENT;
struct PUBCONTEXT;
struct _FILESPEC;

struct LinkServices {
    // Creates a link record of source kind `sourceKind` for a new object of `objectKind`;
    // *linkId its id.
    lc::ErrCode (*createLink)(std::int16_t sourceKind, std::int32_t value,
                              std::uint8_t objectKind, std::int32_t* linkId);
    // Removes a link record (-1: none).
    lc::ErrCode (*deleteLink)(PUBCONTEXT* ctx, std::int32_t linkId);
    // Releases the image data record an image object names (bytes 76-79) and sets it to -1.
    lc::ErrCode (*releaseImageData)(PUBCONTEXT* ctx, SEGMENT* image);
    // Copies the image record of image `source` into `target` (target's reference -1 on
    // failure), and the image settings of a placed image.
    lc::ErrCode (*copyImageSegRecord)(const SEGMENT* source, SEGMENT* target);
    void (*copyImageSettings)(const SEGMENT* source, SEGMENT* target);
    // The publication's link records brought up to date (mode 1 after a push, 2 before a
    // pop; spec the file made current, or null), and whether a file can be reached: kNoErr
    // with *state, or the test's code, with critical-error boxes suppressed.
    lc::ErrCode (*refreshLinkRecords)(std::int16_t mode, const _FILESPEC* spec);
    lc::ErrCode (*getSpecFileState)(const _FILESPEC* spec, std::int16_t* state);
    // The links manager told of a step of a save, close, revert or reopen of the current
    // publication (`event`: the manager's event number; `spec`: the file concerned, or null).
    lc::ErrCode (*notifyLinksManager)(std::int16_t event, const _FILESPEC* spec);
    // The link check of the current publication after an open (asked with 1, 16811, 1): 0
    // when the user stopped the open, nonzero to go on.
    std::int16_t (*checkPubLinks)(std::int16_t mode, std::int16_t stringId, std::int16_t flag);
    // The link check of a publication of a book made current by the book-list verification:
    // 8 when the user stopped, 10 when the publication counts as not found, else it goes on.
    std::int16_t (*checkBookPubLinks)();
    // The link check before a print of the current publication's pages `ranges` (the print
    // record's 64-byte page text) or of all pages: 9 to print, 8 to stop, 10 to skip the
    // publication (a book's print).
    std::int16_t (*checkLinksBeforePrint)(const char* ranges, std::int16_t allPages);
    // The path of the file link `linkId` names, NUL-terminated in out[size]: kNoErr, or
    // kErrRefused for no link or one that names no file (*out empty).
    lc::ErrCode (*linkedFilePath)(const PUBCONTEXT* ctx, std::int32_t linkId, char* out,
                                  std::size_t size);
    // The format code (LINKREC byte 306) of a link record copied from `from` into `to`: a
    // filter's format (500 + n) names a filter record of `to` equal to `from`'s filter n, which
    // gains a use there (or is made); a filter `from` lacks gives 0, no filter; other formats
    // are kept.
    lc::ErrCode (*carryLinkFilter)(const PUBCONTEXT* from, PUBCONTEXT* to, std::uint16_t format,
                                   std::uint16_t* carried);
    // A save as of the current publication to `target` with link-copy mode `mode` (0 none, 1
    // every linked file, 2 the files whose copy is not kept): the files made ready and the
    // user asked where needed (1 to go on, 0 when the user stopped the save); after the save
    // the files copied into the target's folder (saved 1) or dropped (0).
    std::int16_t (*prepareSaveAsLinks)(const _FILESPEC* target, std::int16_t mode);
    void (*finishSaveAsLinks)(std::int16_t saved);
};

[[nodiscard]] lc::ErrCode RegisterServices(const LinkServices& table);
[[nodiscard]] lc::ErrCode GetServices(const LinkServices** table);

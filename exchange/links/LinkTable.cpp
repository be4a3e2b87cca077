#include "exchange/links/LinkTable.h"

#include "exchange/links/LinkRecords.h"
#include "store/NeutralServices.h"
#include "store/services/LinkServices.h"

#include <cstring>

namespace {

// A placed object's link: `format` the format code its kind gives, `objectKind` the holder's
// kind byte. The value the store passes names nothing the record keeps.
lc::ErrCode CreateObjectLink(std::int16_t format, std::int32_t, std::uint8_t objectKind,
                             std::int32_t* linkId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    return CreateLink(&ctx, kLinkSourceObject, static_cast<std::uint16_t>(format), -1, nullptr,
                      nullptr, nullptr, objectKind, linkId);
}

lc::ErrCode DeleteObjectLink(PUBCONTEXT* ctx, std::int32_t linkId)
{
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    return DeleteLink(ctx, linkId);
}

// The file a link names, as its record keeps it.
lc::ErrCode LinkedFilePath(const PUBCONTEXT* ctx, std::int32_t linkId, char* out,
                           std::size_t size)
{
    if (size == 0)
        return lc::kErrRefused;
    out[0] = '\0';
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    LINKINFO link{};
    if (linkId == -1 || GetLinkSpec(ctx, linkId, &link) != lc::kNoErr ||
        (link.rec.flags & kLinkHasSpec) == 0)
        return lc::kErrRefused;
    const char* path = link.rec.spec.path;
    const std::size_t length = strnlen(path, sizeof link.rec.spec.path);
    if (length == 0 || length >= size)
        return lc::kErrRefused;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode RegisterLinkServices()
{
    // The link checks and the links at save are the links manager's (exchange/links/manager);
    // the refresh of link records, its notices and the check of a book's publications stay
    // neutral, named in the store's list of awaited services.
    LinkServices table = NeutralLinks();
    table.createLink = &CreateObjectLink;
    table.deleteLink = &DeleteObjectLink;
    table.linkedFilePath = &LinkedFilePath;
    table.carryLinkFilter = &CarryLinkFilter;
    return RegisterServices(table);
}

#include "exchange/links/LinkTable.h"

#include "exchange/links/LinkRecords.h"
#include "store/NeutralServices.h"
#include "store/services/LinkServices.h"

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

}  // namespace

lc::ErrCode RegisterLinkServices()
{
    // FIXME(links manager): the checks of link status, refresh and the links at save.
    LinkServices table = NeutralLinks();
    table.createLink = &CreateObjectLink;
    table.deleteLink = &DeleteObjectLink;
    return RegisterServices(table);
}

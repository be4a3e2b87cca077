/*
 * Sorts the files a placed graphic lists into found and missing, through one process-wide lister
 * that starts out null; until one is installed, a graphic reports no files. A link is checked by
 * going from its id to the object that holds it, and from there through the lister.
 */
#include "exchange/links/manager/DependentFiles.h"

#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"

namespace {

DependentFileLister& Lister()
{
    static DependentFileLister lister = nullptr;
    return lister;
}

}  // namespace

void SetDependentFileLister(DependentFileLister lister)
{
    Lister() = lister;
}

void ListDependentFiles(const SEGMENT& holder, DependentFileCheck* out)
{
    *out = DependentFileCheck{};
    if (!Lister())
        return;
    std::vector<DependentFileName> files;
    Lister()(holder, &files);
    out->hasFiles = !files.empty();
    for (DependentFileName& file : files) {
        // The path alone decides: an entry with name "a.tif" and an empty path adds "a.tif" to
        // missing and nothing to found.
        if (file.path.empty())
            out->missing.push_back(std::move(file.name));
        else
            out->found.push_back(std::move(file.path));
    }
}

bool CheckDependentFiles(const PUBCONTEXT* ctx, const LINKINFO& info, DependentFileCheck* out)
{
    *out = DependentFileCheck{};
    if ((info.rec.flags & kLinkSourceMask) != kLinkSourceObject)
        return true;
    LinkHolder holder;
    if (FindLinkHolder(ctx, info.rec.id, &holder) != lc::kNoErr)
        return true;
    ListDependentFiles(holder.seg, out);
    return out->missing.empty();
}

bool LinkMayHaveDependentFiles(const LINKINFO& info, std::uint8_t holderKind)
{
    const std::uint16_t format = info.rec.format;
    return format == kLinkFormatEps || format == kLinkFormatPostScript ||
           format == kLinkFormatPdf || holderKind == kSegKindBuiltInGraphic ||
           LinkKindOf(info.rec) != 0;
}

#include "exchange/links/manager/DependentFiles.h"

#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "platform/store/Store.h"
#include "postscript/GraphicRenderer.h"
#include "store/PageRecords.h"

#include <array>

void ListDependentFiles(const SEGMENT& holder, DependentFileCheck* out)
{
    *out = DependentFileCheck{};
    RendererRef renderer;
    if (OpenGraphicRenderer(holder, &renderer.p) != kRendOk || !renderer.p)
        return;
    // Names are looked for in the publication's folder, as the renderer itself does.
    std::string folder;
    if (const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store); spec && spec->path[0]) {
        const std::string own(spec->path);
        const std::size_t slash = own.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
    }
    std::array<char, 1024> name{};
    for (int index = 0;; ++index) {
        int kind = 0;
        const int err = renderer.p->GetLinkedFileName(index, name.data(), name.size(), &kind);
        if (err == kRendNoBlock)
            break;
        if (err != kRendOk)
            continue;   // a name too long for any path is not a file
        if (kind == 0)
            continue;   // the placed file itself
        out->hasFiles = true;
        std::string path;
        if (ResolveGraphicFileName(name.data(), folder, &path) == kRendOk)
            out->found.push_back(path);
        else
            out->missing.emplace_back(name.data());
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

// Items made and read back for the tests of the hyper-content.
#pragma once

#include "hyperlinks/HyperContent.h"
#include "hyperlinks/ui/HyperlinksSelection.h"

#include "store/PubContext.h"
#include "text/GenStory.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include <string>

#include <memory>
#include <vector>

namespace hcmtest {

// An item of `kind` on `source` named `name`, with the context's next free id, appended.
inline HcmItem* Add(HcmContext& context, std::uint32_t kind, const LinkRef& source,
                    const char* name = "")
{
    auto item = std::make_unique<HcmItem>();
    item->kind = kind;
    item->source = source;
    item->name = name;
    item->listed = !IsStorKind(kind);
    item->id = context.NextFreeId();
    return context.Append(std::move(item));
}

// The ids of the context's items in list order.
inline std::vector<std::uint32_t> Order(const HcmContext& context)
{
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < context.Count(); ++i)
        ids.push_back(context.At(i)->id);
    return ids;
}

// A new story of the current publication holding `text`, its [first, last) marked as an anchor;
// *anchor the marker's reference. The story is closed again.
inline lc::ErrCode StoryWithAnchor(const std::string& text, std::int32_t first,
                                   std::int32_t last, LinkRef* anchor)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::uint8_t type[kTypeSpecSize] = {}, para[kParaSpecSize] = {}, tab[kTabSpecSize] = {};
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = CreateStory(&ctx, &story); err != lc::kNoErr)
        return err;
    lc::ErrCode err = InsertTextWithRuns(story, -2, static_cast<std::uint16_t>(text.size()),
                                         text.data(), type, para, tab, nullptr, nullptr);
    if (err == lc::kNoErr)
        err = MarkTextForLink(story, false, first, last, type, para, tab, anchor);
    const lc::ErrCode closed = CloseStoryStorage(story);
    return err != lc::kNoErr ? err : closed;
}

}  // namespace hcmtest

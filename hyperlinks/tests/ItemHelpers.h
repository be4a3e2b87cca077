// Items made and read back for the tests of the hyper-content.
#pragma once

#include "hyperlinks/HyperContent.h"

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

}  // namespace hcmtest

// The rows of the hyperlinks palette: every listed destination of the current publication in
// list order, each followed by the hyperlinks that lead to it (drawn indented), and going to
// the item of a row.
#pragma once

#include "hyperlinks/HyperContent.h"

#include "foundation/IconFontGlyphs.h"
#include "platform/base/ErrCode.h"

#include <cstdint>
#include <vector>

struct HyperlinksRow {
    std::uint32_t id = 0;
    bool isLink = false;   // a hyperlink under its destination
};

[[nodiscard]] std::vector<HyperlinksRow> BuildHyperlinksRows(const HcmContext& context);

// The kind icon of a row's item: 901 a URL destination, 900 the other destinations, 0 none
// (hyperlinks).
[[nodiscard]] constexpr std::int16_t HyperlinksRowIcon(std::uint32_t kind)
{
    return kind == kHcmKindUrl ? 901 : IsDestinationKind(kind) ? 900 : 0;
}
// The character of icon `id` (900, 901) in the program's icon font.
[[nodiscard]] constexpr char HyperlinksIconChar(std::int16_t id)
{
    return IconFontCharOfIcon(id);
}

// Goes to the item of the row: a URL destination's URL to the browser, anything else to its
// source object's page (the jump's failure shown). Text anchors wait for the link markers.
lc::ErrCode GoToHyperlinksRow(const HcmContext& context, const HyperlinksRow& row);

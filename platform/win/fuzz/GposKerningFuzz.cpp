// Feeds arbitrary bytes to the reader of glyph-positioning tables as a face's table: it must
// answer, never read past the table, crash or hang; the pairs it gives are between the glyphs
// asked about, ordered, and nonzero.
#include "platform/win/GposKerning.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the size given, so a read past it is seen.
    const std::vector<std::uint8_t> table(data, data + size);
    std::vector<std::uint16_t> glyphs;
    for (std::uint16_t g = 1; g <= 40; ++g)
        glyphs.push_back(g);
    const auto pairs = lc::win::ReadGposPairKerning(table.data(), table.size(), glyphs);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].amount == 0 || pairs[i].first < 1 || pairs[i].first > 40 ||
            pairs[i].second < 1 || pairs[i].second > 40)
            std::abort();
        if (i > 0 && (pairs[i - 1].first > pairs[i].first ||
                      (pairs[i - 1].first == pairs[i].first &&
                       pairs[i - 1].second >= pairs[i].second)))
            std::abort();
    }
    return 0;
}

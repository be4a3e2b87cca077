/*
 * Maps code page numbers to script codes with a stateless switch, which the system code page also
 * goes through.
 */
#include "foundation/Scripts.h"

#include "platform/base/CodePage.h"

namespace lc {

std::int16_t ScriptOfCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case 932: return kScriptJapanese;
    case 950: return kScriptTraditionalChinese;
    case 949: return kScriptKorean;
    case 936: return kScriptSimplifiedChinese;
    // Unknown pages land here without an error, so 65001 (UTF-8) gives 0 too.
    default: return kScriptRoman;
    }
}

std::int16_t CurrentScript()
{
    // Queried on every call; no result is kept here.
    return ScriptOfCodePage(GetSystemCodePage());
}

}  // namespace lc

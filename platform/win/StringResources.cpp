/*
 * Loads a module's string by forwarding to ResLoadString, once the buffer is known to be usable
 * and holds an empty string.
 */
#include "platform/win/StringResources.h"

#include "platform/resources/Resources.h"

namespace {

constexpr std::uint16_t kStringTableGroup = 0;

}  // namespace

int LoadStringA(HINSTANCE hInstance, UINT uID, char* lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax <= 0)
        return 0;
    lpBuffer[0] = '\0';
    return ResLoadString(hInstance, kStringTableGroup, uID, lpBuffer, cchBufferMax);
}

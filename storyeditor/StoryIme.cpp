/*
 * Turns input-method messages into typed text. StoryImeMessage extracts the bytes, from a global
 * memory block or from wParam itself, and InsertImeText passes them as a NUL-terminated string to
 * StoryTypeText. The message counts as consumed even when the insertion fails.
 */
#include "storyeditor/StoryIme.h"

#include "storyeditor/StoryKeys.h"
#include "storyeditor/StoryWindow.h"

#include "platform/win/GlobalMemory.h"
#include "platform/win/Messages.h"

#include <cstring>

bool ReadImeReportText(HGLOBAL block, WPARAM kind, std::string* text)
{
    text->clear();
    if (kind != kImeReportString && kind != kImeReportStringAt)
        return false;
    const std::size_t size = GlobalSize(block);
    if (size == 0)
        return false;
    // From here on failures go through ok instead of returning, so that the block is unlocked on
    // each path.
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (!bytes)
        return false;
    std::size_t offset = 0;
    bool ok = true;
    if (kind == kImeReportStringAt) {
        // The offset is the block's second 32-bit word; it must leave room for the NUL.
        std::uint32_t at = 0;
        if (size < 8) {
            ok = false;
        } else {
            std::memcpy(&at, bytes + 4, sizeof at);
            // Offsets below 8 would point into the two leading words. In a 12-byte block, 8 is
            // accepted and the NUL is searched for in bytes 8 to 11.
            ok = at >= 8 && at < size;
            offset = at;
        }
    }
    if (ok) {
        const void* nul = std::memchr(bytes + offset, 0, size - offset);
        ok = nul != nullptr;
        if (ok)
            text->assign(reinterpret_cast<const char*>(bytes + offset),
                         static_cast<const std::uint8_t*>(nul) - (bytes + offset));
    }
    GlobalUnlock(block);
    return ok;
}

bool InsertImeText(StoryEditorWindow* window, const char* text)
{
    if (!window || !text || *text == '\0')
        return false;
    return StoryTypeText(window, text) == lc::kNoErr;
}

LRESULT StoryImeMessage(StoryEditorWindow* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IME_REPORT) {
        std::string text;
        if (!ReadImeReportText(static_cast<HGLOBAL>(static_cast<std::uintptr_t>(lParam)), wParam,
                               &text))
            return (wParam == kImeReportString || wParam == kImeReportStringAt) ? 1 : 0;
        InsertImeText(window, text.c_str());
        return 1;
    }
    if (message == WM_IME_CHAR) {
        char bytes[3] = {};
        // A double-byte character arrives with its lead byte high: 0x82A0 becomes 0x82, 0xA0. The
        // third array byte stays zero as the terminator.
        if (wParam < 0x100) {
            bytes[0] = static_cast<char>(wParam);
        } else {
            bytes[0] = static_cast<char>((wParam >> 8) & 0xFF);
            bytes[1] = static_cast<char>(wParam & 0xFF);
        }
        InsertImeText(window, bytes);
        return 1;
    }
    return 0;
}

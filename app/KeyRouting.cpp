/*
 * Decides for each queued message whether it is rewritten, translated here or left to the message
 * loop. TranslateAppKey asks a series of tests in a fixed order, and the first that applies
 * settles the answer: page show, accelerators, messages that are not keys, the remap table, then
 * modifier and typed keys. A focused control or the control palette can hold a key back from the
 * table. Two static records carry state between calls: the remap table cached for the running
 * application, and the typing state with the space bar and the hidden pointer. Hiding and showing
 * the pointer must stay paired, because ShowCursor keeps a count.
 */
#include "app/KeyRouting.h"

#include "app/FrameMessages.h"
#include "app/PageTurnerHost.h"

#include "foundation/ResourceStrings.h"
#include "palettes/PaletteManager.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "tools/TextWrap.h"

#include <array>
#include <cstring>
#include <vector>

using lc::win::IsKeyDown;

namespace {

constexpr int kVkF5 = 0x74;
constexpr int kVkF8 = 0x77;

// The remap table as cached for one application: its bytes (valid while the handle is) and
// size. `tried` keeps a missing table from being looked for on every key.
struct RemapCache {
    const lc::toolbox::Application* app = nullptr;
    HGLOBAL handle = 0;
    const void* bytes = nullptr;
    std::size_t size = 0;
    bool tried = false;
};

// `hiddenAt` is in screen coordinates and has meaning only while `pointerHidden` is true.
struct TypingState {
    bool spaceUp = true;
    bool pointerHidden = false;
    POINT hiddenAt{};
};

RemapCache& Cache()
{
    static RemapCache cache;
    return cache;
}

TypingState& Typing()
{
    static TypingState state;
    return state;
}

// The table of the running application, loaded on first use.
const RemapCache& RemapTable()
{
    RemapCache& cache = Cache();
    lc::toolbox::Application* app = lc::toolbox::GetApplication();
    // The bytes belong to a handle the application holds. When the application or its cached
    // handle has changed, the old pointer may dangle, so the record starts afresh.
    if (cache.app != app || (app && cache.handle != app->CachedResource()))
        cache = RemapCache{app};
    if (!app)
        return cache;
    if (cache.handle != 0 || cache.tried)
        return cache;
    cache.tried = true;
    std::uint32_t handle = 0;
    const void* bytes = nullptr;
    if (lc::LoadResData(RT_RCDATA, kKeyRemapTableId, &handle, &bytes) != lc::kNoErr)
        return cache;
    cache.handle = handle;
    cache.bytes = bytes;
    cache.size = lc::GetResDataSize(RT_RCDATA, kKeyRemapTableId);
    // The application must hold the same handle, or the comparison at the top would discard the
    // cache and load the table again at the next key.
    app->SetCachedResource(handle);
    return cache;
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// Keys typed as text (translated at once) when Ctrl is up.
// An entry of the remap table that sends the control palette one of its codes.
bool IsControlPaletteCode(const KeyRemapEntry& entry)
{
    // Only the low byte of the new wParam counts: 0x0113 gives 0x13, which is 19 and passes.
    const std::uint16_t code = entry.wParam & 0xFF;
    return entry.message == kMsgToolChar && ((code >= 1 && code <= 8) || code == 19 || code == 20);
}

bool IsTypedKey(WPARAM key)
{
    // The first range takes in digits, letters and the numeric pad. It stops before F1 (0x70), and
    // the arrow, page and Delete keys lie below it.
    return (key >= 0x30 && key <= 0x6F) || key > 0x7F || key == VK_BACK || key == VK_TAB ||
           key == VK_RETURN || key == VK_SHIFT || key == VK_CONTROL || key == VK_CAPITAL ||
           key == VK_SPACE || key == VK_ESCAPE;
}

}  // namespace

bool FindKeyRemap(const void* table, std::size_t size, std::size_t column, std::uint16_t key,
                  KeyRemapEntry* out)
{
    // Key 0 is refused because a zero key marks the end of a column and could not be told from a
    // match.
    if (!table || !out || column >= kKeyRemapColumns || key == 0)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(table);
    // Column 3 (Ctrl+Shift) starts at byte 18 and goes on at 66 and 114. An entry cut off by the
    // end of the table is not read.
    for (std::size_t at = column * sizeof(KeyRemapEntry); at + sizeof(KeyRemapEntry) <= size;
         at += kKeyRemapRowBytes) {
        KeyRemapEntry entry{};
        // Copied rather than cast, since the loaded bytes carry no promise of alignment.
        std::memcpy(&entry, bytes + at, sizeof entry);
        if (entry.key == 0)
            return false;
        if (entry.key == key) {
            *out = entry;
            return true;
        }
    }
    return false;
}

bool IsAppAccelerator(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return false;
    const lc::toolbox::Application* app = lc::toolbox::GetApplication();
    const HACCEL table = app ? app->Accelerators() : 0;
    if (table == 0)
        return false;
    // With no buffer the call answers the number of entries, which sizes the vector.
    const int count = CopyAcceleratorTableA(table, nullptr, 0);
    if (count <= 0)
        return false;
    std::vector<ACCEL> entries(static_cast<std::size_t>(count));
    const int copied = CopyAcceleratorTableA(table, entries.data(), count);
    const BYTE held = static_cast<BYTE>((IsKeyDown(VK_SHIFT) ? FSHIFT : 0) |
                                        (IsKeyDown(VK_CONTROL) ? FCONTROL : 0) |
                                        (IsKeyDown(VK_MENU) ? FALT : 0));
    constexpr BYTE kModifiers = FSHIFT | FCONTROL | FALT;
    for (int i = 0; i < copied; ++i) {
        const ACCEL& entry = entries[static_cast<std::size_t>(i)];
        // Entries for characters are skipped, since a key-down carries a virtual key. The
        // modifiers must match exactly: Ctrl+Shift+S does not match an entry for Ctrl+S.
        if ((entry.fVirt & FVIRTKEY) && entry.key == message->wParam &&
            (entry.fVirt & kModifiers) == held)
            return true;
    }
    return false;
}

bool RouteKeyToControl(HWND focus, WPARAM key)
{
    if (focus == kNullHandle)
        return false;
    const lc::toolbox::Application* app = lc::toolbox::GetApplication();
    if (app && focus == app->MainWindowHandle())
        return false;
    // A field of the control palette takes every key while it has the keyboard.
    if (ControlPaletteLacksFocus() == 0)
        return true;
    // VK_PRIOR to VK_DOWN is one unbroken run: Page Up, Page Down, End, Home and the four arrows.
    const bool navigation = key == static_cast<WPARAM>(VK_TAB) ||
                            (key >= static_cast<WPARAM>(VK_PRIOR) && key <= static_cast<WPARAM>(VK_DOWN));
    if (!navigation)
        return false;
    char name[32] = {};
    if (GetClassNameA(focus, name, sizeof name) <= 0)
        return false;
    static constexpr std::array<const char*, 4> kControlClasses = {
        "kivaComboBox", "kivaTextBox", "kivaRadio", "kivaListBox"};
    for (const char* control : kControlClasses)
        if (std::strcmp(name, control) == 0)
            return true;
    return false;
}

BOOL TranslateAppKey(MSG* message)
{
    if (!message)
        return 0;
    // A page show running takes the input that stops it, and nothing else sees it.
    if (OfferInputToPageTurner(message))
        return 1;
    const UINT kind = message->message;
    const WPARAM key = message->wParam;

    // Tested before the remap table, so a key found in both acts as an accelerator. The message
    // stays unchanged and 0 lets the loop apply it.
    if (kind == WM_KEYDOWN && IsAppAccelerator(message)) {
        ShowTypingPointer();
        return 0;
    }
    // Alt+Backspace goes to the loop untouched, before the space bar state is updated or the remap
    // table is asked.
    if ((kind == WM_SYSKEYDOWN || kind == WM_SYSKEYUP) && key == static_cast<WPARAM>(VK_BACK))
        return 0;

    // The range holds character messages as well as key-down and key-up. While the space bar is
    // held, the pending text wrap waits; the first keyboard message with it up runs it.
    if (kind >= WM_KEYFIRST && kind <= 0x108) {
        Typing().spaceUp = !IsKeyDown(VK_SPACE);
        if (Typing().spaceUp)
            RecomputePendingTextWrap();
    }
    if (!IsKeyMessage(kind)) {
        // Other messages: the pointer hidden by typing shows at a move elsewhere or when the
        // focus goes.
        if (Typing().pointerHidden) {
            if (kind == WM_KILLFOCUS)
                ShowTypingPointer();
            else if (kind == WM_MOUSEMOVE) {
                POINT now{};
                GetCursorPos(&now);
                // A mouse-move message can arrive without any movement, so the position is
                // compared with the one saved at hiding.
                if (now.x != Typing().hiddenAt.x || now.y != Typing().hiddenAt.y)
                    ShowTypingPointer();
            }
        }
        return 0;
    }

    const bool ctrl = IsKeyDown(VK_CONTROL);
    const bool shift = IsKeyDown(VK_SHIFT);
    const bool alt = IsKeyDown(VK_MENU);
    const bool keyDown = kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN;
    // Key-up messages are not offered to the control, so `toControl` is false for them.
    const bool toControl = keyDown && RouteKeyToControl(message->hwnd, key);
    // While a field of the control palette holds the keyboard it takes every key, but for the
    // remap table's palette codes (typed characters 1-8, 19 next unit and 20 revert).
    const bool paletteCodesOnly = toControl && ControlPaletteLacksFocus() == 0;
    if (keyDown && (!toControl || paletteCodesOnly)) {
        // The modifiers add up to the column: Ctrl+Alt is 1 + 0 + 4 = 5.
        const std::size_t column =
            (ctrl ? kRemapCtrl : 0) + (shift ? kRemapShift : 0) + (alt ? kRemapAlt : 0);
        const RemapCache& table = RemapTable();
        KeyRemapEntry entry{};
        if (FindKeyRemap(table.bytes, table.size, column, static_cast<std::uint16_t>(key & 0xFFFF),
                         &entry) &&
            (!paletteCodesOnly || IsControlPaletteCode(entry))) {
            // The message is changed in place and keeps its window. Answering 1 stops the loop
            // from translating the new wParam as a key.
            message->wParam = entry.wParam;
            message->message = entry.message;
            if (entry.message == kMsgToolButton)
                ShowTypingPointer();
            return 1;
        }
    }
    if (keyDown && !toControl) {
        // Ctrl or Shift pressed alone does not bring the pointer back. Ctrl+Alt is passed on to
        // the Alt branch below, where TranslateMessage can still make a character of it.
        if (ctrl && key != static_cast<WPARAM>(VK_CONTROL) && key != static_cast<WPARAM>(VK_SHIFT) &&
            !alt) {
            ShowTypingPointer();
            return 0;
        }
        if (alt && (key == static_cast<WPARAM>(VK_LEFT) || key == static_cast<WPARAM>(VK_RIGHT))) {
            ShowTypingPointer();
            return 0;
        }
    }
    if (alt || key == static_cast<WPARAM>(VK_MENU)) {
        ShowTypingPointer();
        return TranslateMessage(message);
    }
    if (keyDown && key == static_cast<WPARAM>(VK_F10) && shift) {
        // An lParam of -1 is the Windows convention for a context menu asked for from the
        // keyboard, with no pointer position.
        PostMessageA(message->hwnd, WM_CONTEXTMENU, LOWORD(message->hwnd), -1);
        return 1;
    }
    // The pointer is not shown here, so it stays hidden through ordinary typing. Key-ups and keys
    // meant for a control, such as Tab, come this way too.
    if (!ctrl && IsTypedKey(key)) {
        TranslateMessage(message);
        return 1;
    }
    if (kind == WM_KEYDOWN &&
        (key == static_cast<WPARAM>(VK_DELETE) ||
         (key >= static_cast<WPARAM>(kVkF5) && key <= static_cast<WPARAM>(kVkF8))))
        ShowTypingPointer();
    return 0;
}

bool IsSpaceUp()
{
    return Typing().spaceUp;
}

void HidePointerWhileTyping()
{
    TypingState& typing = Typing();
    // A second hide would lower the ShowCursor count again, and the single show later would not
    // bring the pointer back.
    if (typing.pointerHidden)
        return;
    GetCursorPos(&typing.hiddenAt);
    ShowCursor(FALSE);
    typing.pointerHidden = true;
}

void ShowTypingPointer()
{
    TypingState& typing = Typing();
    if (!typing.pointerHidden)
        return;
    ShowCursor(TRUE);
    typing.pointerHidden = false;
}

bool IsTypingPointerHidden()
{
    return Typing().pointerHidden;
}

void Beep()
{
    MessageBeep(MB_ICONEXCLAMATION);
}

std::int32_t NoOp(std::int32_t /*value*/)
{
    return 0;
}

void ResetKeyRouting()
{
    Cache() = RemapCache{};
    // Shown before the state is cleared; otherwise the flag would be lost and the pointer would
    // stay hidden.
    if (Typing().pointerHidden)
        ShowCursor(TRUE);
    Typing() = TypingState{};
}

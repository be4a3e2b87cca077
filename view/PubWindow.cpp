/*
 * Keeps a program-wide list of the open publication views and works on the one whose window the
 * current publication names. Creation opens a view, lists it, then titles and shows it; closing
 * goes the other way, so a listed view is one that opened successfully. The list owns its views.
 * Lookups compare window handles, so the right publication must be current before a title is set
 * or a window closed.
 */
#include "view/PubWindow.h"

#include "view/WindowChildren.h"

#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct WindowsState {
    WindowsState() = default;
    WindowsState(const WindowsState&) = delete;
    WindowsState& operator=(const WindowsState&) = delete;
    // Views still open when the program ends are freed without their windows.
    ~WindowsState()
    {
        // Abandon clears the handle first, because the view's destructor would otherwise close a
        // window that is still open.
        for (PubView* view : views) {
            view->Abandon();
            delete view;
        }
    }

    std::vector<PubView*> views;
    std::int32_t untitled = 0;
};

WindowsState& State()
{
    static WindowsState state;
    return state;
}

void Forget(PubView* view)
{
    auto& views = State().views;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// The file name of the current publication's store; empty for an untitled one, also for a
// copy of a file (a template, an older publication) that keeps the name it was read from.
std::string StoreFileName()
{
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* spec = store ? FSGetFileSpec(store) : nullptr;
    if (!spec || spec->path[0] == '\0' || (spec->flags & kSpecNoOwnFile) != 0)
        return {};
    // The length is bounded by the field, so a path that fills it without a NUL is not read past
    // its end.
    const std::string path(spec->path, strnlen(spec->path, sizeof spec->path));
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::int16_t CreatePubWindow(HWND parent, const RECT& frame)
{
    auto* view = new PubView(CurrentPubDocument());
    if (!view->Open(parent, frame)) {
        delete view;
        return -1;
    }
    // Listed only after Open succeeded; a view that failed is deleted above and never reaches the
    // list.
    State().views.push_back(view);
    SetPubWindowTitle();
    ShowWindow(view->Handle(), SW_SHOW);
    return 0;
}

void SetPubWindowTitle()
{
    const HWND window = CurrentPub().windowParts.window;
    std::string title = StoreFileName();
    if (title.empty()) {
        char base[256] = {};
        if (lc::GetResString(0, kStringUntitledTitle, base, sizeof base) == 0)
            std::strcpy(base, "Untitled");
        char text[300];
        // Each call for an untitled publication uses up a number, retitling included: with the
        // counter at 0 the title ends in "-1", next time in "-2".
        std::snprintf(text, sizeof text, "%s-%d", base, static_cast<int>(++State().untitled));
        title = text;
    }
    if (window)
        SetWindowTextA(window, title.c_str());
}

void RetitlePubWindow()
{
    SetPubWindowTitle();
}

std::string PubWindowTitle()
{
    const HWND window = CurrentPub().windowParts.window;
    if (!window)
        return {};
    char text[300] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

PubView* GetCurrentPubView()
{
    return FindPubView(CurrentPub().windowParts.window);
}

PubView* FindPubView(HWND window)
{
    if (!window)
        return nullptr;
    for (PubView* view : State().views)
        if (view->Handle() == window)
            return view;
    return nullptr;
}

void GetPubViewRect(ShortRect* out)
{
    if (out)
        *out = CurrentPub().viewGeometry.viewRect;
}

void ClosePubWindow()
{
    PubView* view = GetCurrentPubView();
    if (!view)
        return;
    // Taken off the list before Close, so FindPubView no longer finds the view while its window is
    // being destroyed.
    Forget(view);
    view->Close();
    delete view;
}

std::int32_t UntitledCounter()
{
    return State().untitled;
}

void ResetUntitledCounter()
{
    State().untitled = 0;
}

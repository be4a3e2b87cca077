/*
 * Keeps the open publication windows, decides which document is current and has the document state
 * switched between them. One shared record holds the windows in opening order and, apart from
 * that, their ids in order of activation; ids link the two lists. The current window's state is
 * read live from CurrentPub(), that of the others from their documents' copies, so lookups by
 * store or file go through PubWindowState(). Closing makes the window active before it current,
 * and ActivatePreviousPubWindow() then switches the state to it.
 */
#include "devtools/lcpub/PubWindows.h"

#include "palettes/DocumentSwitch.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/StorageCallbacks.h"

#include <algorithm>

namespace {

// Both lists hold the same ids: opening adds to each and closing removes from each.
struct Windows {
    std::vector<PubWindow> open;          // in opening order
    std::vector<std::uint32_t> activated; // ids, the most recently active last
    // Raised before use, so the first id is 1. Closing does not give an id back: open, close, open
    // yields 1, then 2.
    std::uint32_t lastId = 0;
};

Windows& TheWindows()
{
    static Windows windows;
    return windows;
}

// The pointer leads into the vector, so opening or closing a window can make it dangle.
PubWindow* FindWindow(const PubDocument* document)
{
    for (PubWindow& window : TheWindows().open)
        if (window.document == document)
            return &window;
    return nullptr;
}

PubWindow* FindWindowById(std::uint32_t id)
{
    for (PubWindow& window : TheWindows().open)
        if (window.id == id)
            return &window;
    return nullptr;
}

// Moves an id already listed to the end, without a duplicate: 1 2 3 becomes 2 3 1 after
// MarkActive(1).
void MarkActive(std::uint32_t id)
{
    std::vector<std::uint32_t>& order = TheWindows().activated;
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
    order.push_back(id);
}

std::uint8_t* StateBytes(const PubDocument* document)
{
    return document ? reinterpret_cast<std::uint8_t*>(document->StateCopy()) : nullptr;
}

}  // namespace

lc::ErrCode OpenPubWindow()
{
    auto* document = new PubDocument;   // null when memory is short
    if (!lc::toolbox::IsObjectConstructed(document)) {
        // The error has to be read before the object is deleted.
        const lc::ErrCode err = document ? document->ConstructionError() : lc::kErrNoMemory;
        delete document;
        return lc::Fail(err);
    }
    Windows& windows = TheWindows();
    const std::uint32_t id = ++windows.lastId;
    windows.open.push_back(PubWindow{id, document});
    MarkActive(id);
    SetCurrentPubDocument(document);
    return lc::kNoErr;
}

void CloseCurrentPubWindow()
{
    PubWindow* window = FindWindow(CurrentPubDocument());
    if (!window)
        return;
    Windows& windows = TheWindows();
    // Copied because the erase below invalidates window.
    const std::uint32_t id = window->id;
    delete window->document;
    windows.open.erase(windows.open.begin() + (window - windows.open.data()));
    windows.activated.erase(std::remove(windows.activated.begin(), windows.activated.end(), id),
                            windows.activated.end());
    // With the order 1 3 2, closing 2 makes 3 current.
    const PubWindow* before =
        windows.activated.empty() ? nullptr : FindWindowById(windows.activated.back());
    SetCurrentPubDocument(before ? before->document : nullptr);
}

void ActivatePreviousPubWindow()
{
    Windows& windows = TheWindows();
    if (windows.activated.empty())
        return;
    const PubWindow* before = FindWindowById(windows.activated.back());
    if (!before)
        return;
    // No outgoing state is passed, unlike in ActivatePubWindowOf().
    SwitchDocumentState(0, nullptr, StateBytes(before->document), 0);
    SetCurrentPubDocument(before->document);
}

bool ActivatePubWindowOf(HSTORE store)
{
    // A window without a store also reports 0 and would match.
    if (store == 0)
        return false;
    for (PubWindow& window : TheWindows().open) {
        if (PubWindowStore(window) != store)
            continue;
        PubDocument* current = CurrentPubDocument();
        if (window.document != current) {
            SwitchDocumentState(0, StateBytes(current), StateBytes(window.document), 0);
            SetCurrentPubDocument(window.document);
        }
        MarkActive(window.id);
        return true;
    }
    return false;
}

std::int16_t CountPubWindows()
{
    return static_cast<std::int16_t>(TheWindows().open.size());
}

bool FindPubWindowByFileSpec(const _FILESPEC* spec, std::uint32_t* pub)
{
    if (!spec || !pub)
        return false;
    for (const PubWindow& window : TheWindows().open) {
        const HSTORE store = PubWindowStore(window);
        // An untitled publication has no file to compare.
        if (store == 0 || !FSHasFile(store))
            continue;
        if (smCDSameFile(FSGetFileSpec(store), spec)) {
            *pub = window.id;
            return true;
        }
    }
    return false;
}

// Gives the document's copy even for the current window, where PubWindowState() gives the live
// state.
std::uint8_t* PubWindowStateBlock(std::uint32_t pub)
{
    const PubWindow* window = FindWindowById(pub);
    return window ? StateBytes(window->document) : nullptr;
}

const std::vector<PubWindow>& ThePubWindows()
{
    return TheWindows().open;
}

const DocumentState* PubWindowState(const PubWindow& window)
{
    if (window.document == CurrentPubDocument())
        return &CurrentPub();
    return window.document ? window.document->StateCopy() : nullptr;
}

HSTORE PubWindowStore(const PubWindow& window)
{
    const DocumentState* state = PubWindowState(window);
    return state ? state->store : 0;
}

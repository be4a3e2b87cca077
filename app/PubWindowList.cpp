/*
 * Keeps a publication's document windows in one front-to-back list, where the front window has
 * index 0. A window is listed at most once: adding refuses a listed one, and both moves take the
 * window out before they put it back.
 */
#include "app/PubWindowList.h"

#include "platform/toolbox/Window.h"
#include "store/PubDocument.h"

#include <functional>

std::int32_t WindowKey::Compare(const lc::toolbox::ComparableObject& other) const
{
    // The cast is unchecked, so a key may only be compared with another WindowKey.
    const auto* key = static_cast<const WindowKey*>(&other);
    // std::less orders unrelated pointers consistently, which the built-in < does not promise.
    const std::less<const lc::toolbox::Window*> before;
    if (before(m_window, key->m_window))
        return -1;
    return before(key->m_window, m_window) ? 1 : 0;
}

PubWindowList::PubWindowList(PubDocument* document) : m_document(document), m_windows(31)
{
    if (!m_windows.IsConstructed())
        FailConstruction(lc::kErrNoMemory);
}

PubWindowList::~PubWindowList()
{
    delete m_document;
}

lc::ErrCode PubWindowList::AddWindow(lc::toolbox::Window* window)
{
    if (!window || HoldsWindow(window))
        return lc::kErrRefused;
    return m_windows.InsertFirst(window);
}

bool PubWindowList::RemoveWindow(lc::toolbox::Window* window)
{
    return m_windows.Remove(window);
}

lc::toolbox::Window* PubWindowList::FirstWindow() const
{
    return static_cast<lc::toolbox::Window*>(m_windows.First());
}

lc::toolbox::Window* PubWindowList::WindowAt(std::int32_t index) const
{
    return static_cast<lc::toolbox::Window*>(m_windows.At(index));
}

bool PubWindowList::HoldsWindow(const lc::toolbox::Window* window) const
{
    return window && m_windows.IndexOf(window) >= 0;
}

void PubWindowList::RaiseWindow(lc::toolbox::Window* window)
{
    // An unlisted window fails the removal and so is not added here.
    if (m_windows.Remove(window) && m_windows.InsertFirst(window) != lc::kNoErr)
        (void)m_windows.Append(window);   // removing left room for it
}

void PubWindowList::ReorderWindow(lc::toolbox::Window* window, lc::toolbox::Window* other)
{
    if (window == other || !HoldsWindow(other) || !m_windows.Remove(window))
        return;
    // Looked up after the removal, which shifts the windows behind: moving A behind C in A, B, C
    // leaves C at 1, so A goes in at 2.
    const std::int32_t at = m_windows.IndexOf(other) + 1;
    if (m_windows.InsertAt(at, window) != lc::kNoErr)
        (void)m_windows.Append(window);
}

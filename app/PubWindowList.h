// A publication record of the application frame: the publication object of an open
// publication (or of the application itself, when none is open) with the list of its
// document windows, front-most first, and the window keys of the frame's window map.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Map.h"
#include "platform/toolbox/ObjList.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

class PubDocument;

namespace lc::toolbox {
class Window;
}

// A comparable key holding one window, for the frame's window map. Built on the stack for
// look-ups and through the toolbox allocator for entries.
class WindowKey : public lc::toolbox::ComparableObject {
public:
    explicit WindowKey(lc::toolbox::Window* window) : m_window(window) {}
    [[nodiscard]] std::int32_t Compare(const lc::toolbox::ComparableObject& other) const override;
    [[nodiscard]] lc::toolbox::Window* GetWindow() const { return m_window; }

private:
    lc::toolbox::Window* m_window;
};

class PubWindowList : public lc::toolbox::Object {
public:
    // Takes `document` (constructed; deleted with the record). Construction fails with
    // kErrNoMemory when the window list cannot be made.
    explicit PubWindowList(PubDocument* document);
    ~PubWindowList() override;

    [[nodiscard]] PubDocument* Document() const { return m_document; }

    // Adds `window` at the front; kErrNoMemory when the list cannot grow, kErrRefused for
    // null or a window listed already.
    [[nodiscard]] lc::ErrCode AddWindow(lc::toolbox::Window* window);
    // Answers whether the window was listed.
    bool RemoveWindow(lc::toolbox::Window* window);
    [[nodiscard]] lc::toolbox::Window* FirstWindow() const;
    [[nodiscard]] std::int32_t WindowCount() const { return m_windows.Count(); }
    [[nodiscard]] lc::toolbox::Window* WindowAt(std::int32_t index) const;
    [[nodiscard]] bool HoldsWindow(const lc::toolbox::Window* window) const;
    // Moves a listed window to the front, or just behind `other` (a listed window).
    void RaiseWindow(lc::toolbox::Window* window);
    void ReorderWindow(lc::toolbox::Window* window, lc::toolbox::Window* other);

private:
    PubDocument* m_document;
    lc::toolbox::ObjList m_windows;
};

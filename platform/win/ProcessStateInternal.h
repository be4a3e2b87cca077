// The process-wide state of platform/win: one owner of every table and cache that lives as
// long as the process, with one reset for tests. Internal to platform/win.
//
// Each file keeps its own part (the window manager, the menus, the drawing objects, the
// settings...) as a type of its own that derives from StatePart and names its place in
// PartId; State().Part<T>() answers it, made on first use, so a program that never draws
// never starts fontconfig. The owner, not the order of first use, decides the rest:
//  - At exit the parts go in the reverse order of PartId, so a part may use the parts listed
//    before it while it goes (the faces outlive no drawing object; fontconfig goes last).
//  - ResetWindowManager() calls Reset() on every part made so far, the last listed first.
//    A part that keeps its state through the reset says why beside its place in PartId.
//  - Parts are made under one lock, so the parts that any thread may call (memory, files,
//    modules, settings) are made once; after that a part is found without the lock.
//
//   struct MenuState : StatePart {
//       static constexpr PartId kPart = PartId::Menus;
//       HandleTable<Menu> menus{lc::kMenuSeed};
//       void Reset() override { menus.RemoveAll(); }
//   };
//   MenuState& Menus() { return State().Part<MenuState>(); }
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace lc::win {

// Every part, in the order they go at exit last to first.
enum class PartId : std::uint8_t {
    // Kept by the reset: facts of the machine, and what is costly to start again.
    Fonts,            // fontconfig and the cache of faces
    FontFamilies,     // the installed families, listed once
    // Kept by the reset: the kernel's, called from any thread, each behind its own lock.
    GlobalMemory,     // memory blocks; a loaded library may hold one across tests
    Modules,          // loaded modules; unloading them under their users would crash
    Files,            // file searches and the error mode
    Settings,         // its own calls start it afresh (SetSettingsPath, DropSettingsCache)
    // Kept by the reset: handed out to libraries and callers that hold them across tests.
    Gdi,              // drawing objects and device contexts, the stock objects
    Cursors,          // loaded cursors
    Icons,            // loaded icons, held by their callers as drawing objects are
    Hooks,            // message-filter hooks belong to the thread, not to the window manager
    // Reset: the window manager's session.
    WindowManager,    // classes, windows, the queue, timers, the clock, input
    ModalResponders,  // scripted answers and the modal log
    Menus,            // menus, menu bars and system menus
    MenuBar,          // the keyboard's way into the menu bar
    Accelerators,     // accelerator tables
    Dialogs,          // dialog records and the running modal dialogs
    Edits,            // edit controls' records
    ListBoxes,        // list boxes' records
    ComboBoxes,       // combo boxes' records
    ScrollBars,       // scroll bars' presses, drags and tracking
    Caret,            // the caret, its window and its blinking
    Count
};

class StatePart {
public:
    StatePart() = default;
    StatePart(const StatePart&) = delete;
    StatePart& operator=(const StatePart&) = delete;
    virtual ~StatePart() = default;
    // Back to the start of a process. The default keeps everything (see PartId).
    virtual void Reset() {}
};

class ProcessState {
public:
    ProcessState() = default;
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;
    ~ProcessState();

    // The part T, made on first use. T derives from StatePart, is default-constructible and
    // names its place as T::kPart; one type to each place.
    template <typename T>
    T& Part()
    {
        static_assert(std::is_base_of_v<StatePart, T>);
        constexpr auto index = static_cast<std::size_t>(T::kPart);
        static_assert(index < kPartCount);
        StatePart* part = m_found[index].load(std::memory_order_acquire);
        if (!part)
            part = Make(index, [] { return std::unique_ptr<StatePart>(new T); });
        return static_cast<T&>(*part);
    }

    // Resets every part made so far, the last of PartId first.
    void Reset();

private:
    static constexpr std::size_t kPartCount = static_cast<std::size_t>(PartId::Count);
    using Factory = std::unique_ptr<StatePart> (*)();
    StatePart* Make(std::size_t index, Factory make);

    // A part's constructor may ask for the parts listed before it.
    std::recursive_mutex m_making;
    std::array<std::unique_ptr<StatePart>, kPartCount> m_parts;
    std::array<std::atomic<StatePart*>, kPartCount> m_found{};
};

// The one owner, made on first use and destroyed at exit.
ProcessState& State();

}  // namespace lc::win

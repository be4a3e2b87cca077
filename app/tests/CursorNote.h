// The housekeeping after a command, watched where the user sees it: the tool's cursor brought up
// to date. While a ScopedCursorNote lives, the shell table's showProgramCursor calls `note`; the
// table registered before comes back when it goes.
//
//   ScopedCursorNote watch([](std::int16_t) { Log().push_back("after"); });
#pragma once

#include "store/NeutralServices.h"
#include "store/services/ShellServices.h"

#include <cstdint>

class ScopedCursorNote {
public:
    explicit ScopedCursorNote(void (*note)(std::int16_t index))
    {
        const ShellServices* shell = nullptr;
        m_before = GetServices(&shell) == lc::kNoErr ? *shell : NeutralShell();
        ShellServices watched = m_before;
        watched.showProgramCursor = note;
        lc::IgnoreCode(RegisterServices(watched), "a complete table is taken");
    }
    ~ScopedCursorNote() { lc::IgnoreCode(RegisterServices(m_before), "it was registered before"); }
    ScopedCursorNote(const ScopedCursorNote&) = delete;
    ScopedCursorNote& operator=(const ScopedCursorNote&) = delete;

private:
    ShellServices m_before{};
};

// The wait cursor shown for the life of a scope and put back on every way out, through the
// shell's services (nothing happens while they are not registered).
//
//   {
//       ScopedWaitCursor wait;   // or ScopedWaitCursor wait(shell) with the table at hand
//       ... long work ...
//   }
#pragma once

#include "store/services/ShellServices.h"

class ScopedWaitCursor {
public:
    ScopedWaitCursor()
    {
        if (GetServices(&m_shell) != lc::kNoErr)
            m_shell = nullptr;
        if (m_shell)
            m_shell->setWaitCursor(1);
    }
    explicit ScopedWaitCursor(const ShellServices& shell) : m_shell(&shell)
    {
        m_shell->setWaitCursor(1);
    }
    ~ScopedWaitCursor()
    {
        if (m_shell)
            m_shell->setWaitCursor(0);
    }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

private:
    const ShellServices* m_shell = nullptr;
};

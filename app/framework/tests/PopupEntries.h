// The texts of a pop-up list's entries, in order, for tests that check what a list holds.
#pragma once

#include "platform/win/ListControls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace popuptest {

inline std::vector<std::string> Entries(HWND popup)
{
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(popup, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(static_cast<std::size_t>(
                             std::max<LRESULT>(SendMessageA(popup, CB_GETLBTEXTLEN,
                                                            static_cast<WPARAM>(i), 0), 0)) + 1,
                         '\0');
        SendMessageA(popup, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        entries.emplace_back(text.c_str());
    }
    return entries;
}

}  // namespace popuptest

// Makes a DC the current drawing DC of the page display for one scope (tests).
#pragma once

#include "view/DrawDC.h"

class CurrentDcScope {
public:
    explicit CurrentDcScope(HDC dc) : m_old(SetCurrentDrawDC(dc)) {}
    ~CurrentDcScope() { SetCurrentDrawDC(m_old); }
    CurrentDcScope(const CurrentDcScope&) = delete;
    CurrentDcScope& operator=(const CurrentDcScope&) = delete;

private:
    HDC m_old;
};

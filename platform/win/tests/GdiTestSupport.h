// Small fixtures for the drawing tests: a memory DC with its own bitmap, pixel access, and
// the system code page for one scope.
#pragma once

#include "platform/win/Gdi.h"

#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lc::win::testing {

// A memory DC drawing into a fresh colour (or monochrome) bitmap; both freed at scope end.
class MemoryDc {
public:
    MemoryDc(int width, int height, bool mono = false) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(0);
        m_bitmap = mono ? CreateBitmap(width, height, 1, 1, nullptr)
                        : CreateCompatibleBitmap(GetScreenDc(), width, height);
        m_old = SelectObject(m_dc, m_bitmap);
    }
    ~MemoryDc()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    void Fill(COLORREF color)
    {
        const HBRUSH brush = CreateSolidBrush(color);
        const RECT all{0, 0, m_width, m_height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // Every pixel, row by row, through GetPixel (device units: MM_TEXT assumed).
    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> out;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                out.push_back(GetPixel(m_dc, x, y));
        return out;
    }
    // The pixels in `color`, as a bounding box (all zero when none).
    RECT BoundsOf(COLORREF color) const
    {
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (GetPixel(m_dc, x, y) == color) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right == 0 ? RECT{0, 0, 0, 0} : box;
    }
    int CountOf(COLORREF color) const
    {
        int n = 0;
        for (COLORREF c : Pixels())
            n += c == color ? 1 : 0;
        return n;
    }

private:
    static HDC GetScreenDc()
    {
        static const HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        return screen;
    }
    int m_width;
    int m_height;
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
};

// Sets the system code page for one scope and puts the old one back.
class CodePageScope {
public:
    explicit CodePageScope(std::uint32_t codePage) : m_old(GetSystemCodePage())
    {
        SetSystemCodePage(codePage);
    }
    ~CodePageScope() { SetSystemCodePage(m_old); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;

private:
    std::uint32_t m_old;
};

// UTF-8 text as bytes of the system code page.
inline std::string InCodePage(const char* utf8)
{
    std::string bytes;
    EXPECT_EQ(Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes), kNoErr);
    return bytes;
}

// Fills a DC with a reproducible pattern of colours (a small linear congruential generator).
inline void FillNoise(HDC dc, int width, int height, std::uint32_t seed)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            SetPixel(dc, x, y, (seed >> 8) & 0x00FFFFFFu);
        }
}

}  // namespace lc::win::testing

// A small writer of 16-bit metafiles for the tests: records appended one by one, the header
// (and optionally the placeable header) put in front when the bytes are taken.
//
//   WmfWriter w;
//   w.WindowOrg(0, 0); w.WindowExt(200, 100);
//   w.Pen(0, 3, 0x0000FF); w.Select(0);
//   w.Rectangle(10, 10, 90, 60);
//   std::vector<std::uint8_t> bytes = w.Bytes(true, {0, 0, 200, 100});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lc::metafile::testing {

struct Box {
    std::int16_t left, top, right, bottom;
};

class WmfWriter {
public:
    // A record of `function` with 16-bit parameters in stored order.
    void Record(std::uint16_t function, std::initializer_list<std::int32_t> words);
    void RecordWords(std::uint16_t function, const std::vector<std::uint16_t>& words);
    // Raw record bytes after the size (a damaged record for the tests).
    void Raw(const std::vector<std::uint8_t>& bytes) { m_records.insert(m_records.end(), bytes.begin(), bytes.end()); }

    void WindowOrg(int x, int y) { Record(0x020B, {y, x}); }
    void WindowExt(int x, int y) { Record(0x020C, {y, x}); }
    void MapMode(int mode) { Record(0x0103, {mode}); }
    // An object in the lowest free slot, as the player numbers them.
    void Pen(int style, int width, std::uint32_t colour);
    void Brush(int style, std::uint32_t colour, int hatch);
    void Font(int height, const std::string& face);
    void Select(int slot) { Record(0x012D, {slot}); }
    void Delete(int slot) { Record(0x01F0, {slot}); }
    void Rectangle(int l, int t, int r, int b) { Record(0x041B, {b, r, t, l}); }
    void Ellipse(int l, int t, int r, int b) { Record(0x0418, {b, r, t, l}); }
    void RoundRect(int l, int t, int r, int b, int w, int h) { Record(0x061C, {h, w, b, r, t, l}); }
    void Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { Record(0x081A, {ye, xe, ys, xs, b, r, t, l}); }
    void MoveTo(int x, int y) { Record(0x0214, {y, x}); }
    void LineTo(int x, int y) { Record(0x0213, {y, x}); }
    void Polygon(const std::vector<std::pair<int, int>>& points) { Poly(0x0324, points); }
    void Polyline(const std::vector<std::pair<int, int>>& points) { Poly(0x0325, points); }
    void PolyPolygon(const std::vector<std::vector<std::pair<int, int>>>& polygons);
    void SetPixel(int x, int y, std::uint32_t colour);
    void BkMode(int mode) { Record(0x0102, {mode}); }
    void PolyFillMode(int mode) { Record(0x0106, {mode}); }
    void Rop2(int mode) { Record(0x0104, {mode}); }
    void TextColor(std::uint32_t colour);
    void TextOut(int x, int y, const std::string& text);
    void SaveDC() { Record(0x001E, {}); }
    void RestoreDC(int n) { Record(0x0127, {n}); }
    void IntersectClip(int l, int t, int r, int b) { Record(0x0416, {b, r, t, l}); }
    // A 24-bit DIB of w x h pixels, each `colour`, stretched onto the destination.
    void StretchDib(int x, int y, int w, int h, int pixelsW, int pixelsH, std::uint32_t colour);

    // The header in front (object count from the objects made), the end record after.
    [[nodiscard]] std::vector<std::uint8_t> Bytes(bool placeable, Box box = {0, 0, 0, 0},
                                                  int unitsPerInch = 1440) const;
    [[nodiscard]] int Objects() const { return m_objects; }

private:
    void Poly(std::uint16_t function, const std::vector<std::pair<int, int>>& points);
    std::vector<std::uint8_t> m_records;
    int m_objects = 0;
    std::uint32_t m_largest = 3;
};

// A minimal enhanced metafile: a header of the given frame (pixels at 96 per inch), the records
// given, the end record.
class EmfWriter {
public:
    void Record(std::uint32_t type, const std::vector<std::int32_t>& values);
    [[nodiscard]] std::vector<std::uint8_t> Bytes(int widthPx, int heightPx, int objects) const;

private:
    std::vector<std::uint8_t> m_records;
    int m_count = 0;
};

}  // namespace lc::metafile::testing

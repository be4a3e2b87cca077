// The reference-point proxy, field 1 of the control palette: a small square that shows the
// selected object in miniature with nine reference points, the chosen one marked. The position
// fields show that point, and sizes change, rotate and flip about it.
//
// Points run column by column: index = column x 3 + row (0 top left, 4 centre, 8 bottom
// right). The proxy turns and mirrors its picture with the object (the display table maps a
// logical point to the cell it is drawn in), shows a turned box as a diamond, and a line as
// one of four line shapes with only its three points.
//
//   RefPointProxy proxy;
//   proxy.SetRotation(90.25f);        // shown as 91, a diamond
//   proxy.TakeKey('7');               // point 0, as on the numeric keypad
//   proxy.Draw(dc, rect);
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

class RefPointProxy {
public:
    enum Shape : std::int16_t {
        Upright = 0,
        Diamond = 1,
        Horizontal = 2,
        Vertical = 3,
        Rising = 4,
        Falling = 5,
    };

    [[nodiscard]] std::int16_t Point() const { return m_point; }
    [[nodiscard]] std::int16_t ShapeKind() const { return m_shape; }
    [[nodiscard]] std::uint16_t Rotation() const { return m_rotation; }
    [[nodiscard]] bool Flipped() const { return m_flip; }
    [[nodiscard]] bool MovingPoint() const { return m_moving; }
    [[nodiscard]] bool Enabled() const { return m_enabled; }
    // Bit i set when point i is shown.
    [[nodiscard]] std::uint16_t VisibleMask() const { return m_mask; }

    // Each answers whether the picture changed (the owner redraws then).
    // The point, normalised for the shape: a vertical line keeps the middle column, the other
    // line shapes the visible point of the point's column.
    bool SetPoint(std::int16_t point);
    // Shapes 2-5 set the line; 0 and 1 are worked out from the rotation.
    bool SetShape(std::int16_t shape);
    // Degrees; a slightly turned object never shows upright (90.25 shows 91, -0.5 shows 359).
    bool SetRotation(float degrees);
    bool SetFlip(bool flip);
    // Stored only while enabled; disabling clears it.
    bool SetMovingPoint(bool moving);
    bool SetEnabled(bool enabled);
    // 0-3: the shown rotation / 90 (0 from 360 on).
    [[nodiscard]] int Quadrant() const;

    // The step codes of the palette's keys: 1 next column, 2 previous column, 3 previous
    // point, 4 next point. False for another code.
    bool MovePoint(int code);
    // A character typed into the proxy: the digits as on the numeric keypad, space toggles
    // the moving point, M clears and S sets it. False for another character.
    bool TakeKey(char key);
    // A click at (x, y) in a proxy of size w x h: the point under it (false outside).
    bool ClickAt(int x, int y, int w, int h);
    // A press and the release after it: a release on the point pressed toggles the moving
    // point.
    void Press(int x, int y, int w, int h);
    void Release(int x, int y, int w, int h);

    // The cell the chosen point is drawn in.
    [[nodiscard]] int DrawnCell() const;
    // The cell where logical point `point` is drawn for quadrant q and flip.
    [[nodiscard]] static int DisplayCell(int quadrant, bool flip, int point);

    // Frame, object and marks in `rect` of `dc`.
    void Draw(HDC dc, const RECT& rect) const;

private:
    void ApplyShapeOfRotation();
    std::int16_t m_point = 0;
    std::int16_t m_pressPoint = 6;
    std::int16_t m_shape = Upright;
    std::uint16_t m_rotation = 0;
    bool m_flip = false;
    bool m_moving = false;
    bool m_enabled = true;
    std::uint16_t m_mask = 511;
};

// A dense text spread, made as lcpub makes a publication, in a window of its own that paints
// through PaintPubWindow as the publication window's WM_PAINT does: two facing pages of 11 x 21
// inches, five columns a page, a story of 4-point type placed with autoflow so that each of the
// ten columns holds a text block of about 300 lines. The window shows the whole spread at
// 100 % (which is its fit-in-window view) with a margin of pasteboard around it. Shared by the
// paint benchmarks and the paint tests; a failure to make it ends the program with the reason.
//
// Only the Document Setup answer, the spread's column guides and the story's type are set here;
// everything else is lcpub's session, services and place command.
#pragma once

#include "devtools/lcpub/Session.h"

#include "view/ViewTransform.h"

#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

class DenseSpread {
public:
    DenseSpread();
    ~DenseSpread();
    DenseSpread(const DenseSpread&) = delete;
    DenseSpread& operator=(const DenseSpread&) = delete;

    // The whole window invalidated and painted now.
    void PaintAll();
    // The view moved by `dy` window pixels (positive: the page moves up, as scrolling down
    // shows more of it) as a scroll moves it: the view's origin and the window's pixels moved,
    // the uncovered band left to paint; then the window paints what is pending.
    void ScrollBy(int dy);
    // The view: the fit-in-window one (100 %), or 400 % about the spread's centre.
    void SetView(const ViewRecord& view);
    [[nodiscard]] const ViewRecord& FitView() const { return m_fit; }
    [[nodiscard]] const ViewRecord& CloseView() const { return m_close; }
    [[nodiscard]] const ViewRecord& View() const { return m_view; }

    [[nodiscard]] HWND Window() const { return m_window; }
    [[nodiscard]] int Blocks() const { return m_blocks; }
    [[nodiscard]] std::int64_t Lines() const { return m_lines; }
    // One line of the story's type in window pixels at 100 % (rounded down).
    [[nodiscard]] static int LinePixels();

private:
    void Run(const std::string& line);
    void CountLines();

    std::ostringstream m_out;
    std::ostringstream m_err;
    Session m_session{m_out, m_err};
    std::filesystem::path m_folder;
    HWND m_window = 0;
    HWND m_previousWindow = 0;
    int m_blocks = 0;
    std::int64_t m_lines = 0;
    ViewRecord m_fit{};
    ViewRecord m_close{};
    ViewRecord m_view{};
};

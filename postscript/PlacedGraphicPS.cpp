/*
 * Prints a placed illustration by asking its renderer for colour names, bounds and PostScript, and
 * sends the results to the job's channel. WritePlacedGraphicToPS runs the order the output depends
 * on: colour definitions, placement line, document, closing operator. The renderer pushes its
 * bytes back through RendererOutputToPS, whose failure code tells a broken channel from a graphic
 * that cannot be written. ForEachGraphicSpotColorPS walks the same names without writing, for the
 * plate scan.
 */
#include "postscript/PlacedGraphicPS.h"

#include "postscript/PSChannel.h"
#include "postscript/PSPlates.h"
#include "postscript/PSShapes.h"
#include "postscript/PSText.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <string>

namespace {

constexpr int kOutputFailed = 11;

// "%d %d %d %d (name) 1 kind c1`65" for a publication colour the graphic names.
lc::ErrCode WriteNamedColorDefPS(const char* name, bool* written)
{
    // A name the publication does not hold is passed over without an error and leaves *written
    // alone, so black can still be announced later.
    std::uint16_t index = 0;
    OutputColor color{};
    if (FindSpotColorPS(name, &index, &color) != lc::kNoErr)
        return lc::kNoErr;
    // Only a tint of 0 leaves nothing to print and drops the colour; 0xFFFF is full strength.
    const double tint = color.tint == 0xFFFF ? 1.0 : color.tint / 65535.0;
    if (tint <= 0)
        return lc::kNoErr;
    std::string escaped;
    AppendPSStringText(name, &escaped);
    *written = true;
    // The first four numbers are flags, not amounts: cmyk 0, 40, 100, 0 of a spot colour gives "0
    // 1 1 0 (name) 1 _spot c1`65".
    return PSPrintf("%d %d %d %d (%s) %d %s %s\n", color.cmyk[0] > 0 ? 1 : 0,
                    color.cmyk[1] > 0 ? 1 : 0, color.cmyk[2] > 0 ? 1 : 0,
                    color.cmyk[3] > 0 ? 1 : 0, escaped.c_str(), 1,
                    color.process != 0 ? "_process" : "_spot", "c1`65");
}

// Every colour name of the graphic: those with three values, then those with four;
// kErrRefused when the renderer fails on them.
lc::ErrCode ForEachGraphicColorName(IGraphicRenderer* renderer,
                                    const std::function<lc::ErrCode(const char*)>& visit)
{
    // The same buffer serves each call, so a visitor must copy a name it wants to keep.
    char name[256];
    for (int list = 0; list < 2; ++list) {
        for (int i = 0;; ++i) {
            std::uint16_t values[4] = {};
            int isBlock10 = 0;
            const int got = list == 0 ? renderer->GetColorTriple(i, name, sizeof name, values)
                                      : renderer->GetColorQuad(i, name, sizeof name, values,
                                                               &isBlock10);
            // The lists have no count: the index runs up until the renderer answers kRendNoBlock,
            // which moves on from the triples to the quads and then ends the walk.
            if (got == kRendNoBlock)
                break;
            if (got != kRendOk)
                return lc::kErrRefused;
            if (lc::ErrCode err = visit(name); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// The list is closed even after a failure, so that its reader finds the end of the definitions;
// the earlier code still wins over the one from closing it.
lc::ErrCode EndColorDefs(lc::ErrCode err)
{
    const lc::ErrCode ended = PSPrintf("%s\n", "d1`65");
    return err != lc::kNoErr ? err : ended;
}

// The plate the job prints now, for the renderer: none for a composite sheet.
RenderOptions OptionsForPlate(std::string* plate)
{
    // plateName points into the caller's string, so that string must outlive the options and stay
    // unchanged while they are used.
    RenderOptions options;
    if (IsPSPlateSeparated()) {
        *plate = CurrentPSPlateName();
        options.mode = kRenderOnePlate;
        options.plateName = plate->c_str();
    }
    return options;
}

lc::ErrCode WriteGraphicViaRenderer(IGraphicRenderer* renderer, const SEGMENT& seg,
                                    const std::int32_t bounds[4])
{
    // No document has been opened yet, so the placeholder stands alone here, without the closing
    // operator.
    if (PlaceGraphicMatrixPS(bounds, seg) != lc::kNoErr)
        return WritePlaceholderNamedPS(seg, "");
    // FIXME(PostScript fonts): the fonts the graphic names (its name lists 3 and 4) join the
    // job's document and needed font lists once the job keeps them.
    if (lc::ErrCode err = PSPrintf("\n%s\n", "%%BeginDocument:"); err != lc::kNoErr)
        return err;
    std::string plate;
    const RenderOptions options = OptionsForPlate(&plate);
    // The result is held back until %%EndDocument is out, so that the document comments stay
    // paired when the renderer fails halfway.
    const int written = renderer->WritePostScript(options, RendererOutputToPS, nullptr);
    if (lc::ErrCode err = PSPrintf("\n%s\n", "%%EndDocument"); err != lc::kNoErr)
        return err;
    if (written == kOutputFailed)
        return kErrNoPSChannel;
    lc::ErrCode err = lc::kNoErr;
    // The renderer failed but the channel still works: the placeholder goes out after the
    // document, and V1`65 still follows because the placement line was already sent.
    if (written != kRendOk)
        err = WritePlaceholderNamedPS(seg, "");
    return err != lc::kNoErr ? err : PSPrintf("\n%s\n", "V1`65");
}

}  // namespace

int RendererOutputToPS(const char* data, std::uint32_t length, void*)
{
    return WritePSData(data, length) == lc::kNoErr ? 0 : kOutputFailed;
}

// Bounds 10, 110, 60, 10 over a frame 1000 by 2000 with its corner at 300, 400 give "50 100 10 110
// -10 -10 20 20 300 400", then the turn's matrix and kHu$65.
lc::ErrCode PlaceGraphicMatrixPS(const std::int32_t bounds[4], const SEGMENT& seg)
{
    const std::int32_t left = bounds[0], top = bounds[1], right = bounds[2], bottom = bounds[3];
    const std::int32_t width = right - left, height = top - bottom;
    // Refused before anything is written, so the caller can print a placeholder instead; it also
    // keeps the scale below from dividing by zero.
    if (width <= 0 || height <= 0)
        return lc::kErrRefused;
    PSObjectTurn turn;
    if (lc::ErrCode err = GetPSObjectTurn(seg, &turn); err != lc::kNoErr)
        return err;
    const ShortRect& frame = turn.area;
    lc::ErrCode err = PSPrintf("%d %d %d %d ", width, height, left, top);
    if (err == lc::kNoErr)
        err = PSPrintf("%d %d ", -left, -bottom);
    if (err == lc::kNoErr)
        err = PSPrintf("%g %g ", static_cast<double>(frame.right - frame.left) / width,
                       static_cast<double>(frame.bottom - frame.top) / height);
    if (err == lc::kNoErr)
        err = PSPrintf("%d %d ", frame.left, frame.top);
    if (err == lc::kNoErr)
        err = WritePSMatrixOperand(turn);
    return err == lc::kNoErr ? PSPrintf("%s\n", "kHu$65") : err;
}

lc::ErrCode WriteRendererColorDefs(IGraphicRenderer* renderer)
{
    bool written = false;
    // The lambda records in `written` whether a name was announced, which decides the black
    // fallback further down.
    if (lc::ErrCode err = ForEachGraphicColorName(
            renderer, [&written](const char* name) { return WriteNamedColorDefPS(name, &written); });
        err != lc::kNoErr)
        return EndColorDefs(err);
    std::uint16_t flags[4] = {};
    // A failed call may have filled some flags, so all are cleared and only the black fallback can
    // remain.
    if (renderer->GetFlags(flags) != kRendOk)
        std::memset(flags, 0, sizeof flags);
    static constexpr const char* kProcess[] = {"1 0 0 0 () 1", "0 1 0 0 () 1", "0 0 1 0 () 1",
                                               "0 0 0 1 () 1"};
    for (int c = 0; c < 4; ++c) {
        // Black without its flag passes only when nothing was announced before it. With no names
        // and flags 0 1 0 0 magenta is written and black skipped; with all flags 0 black alone is
        // written.
        if (flags[c] == 0 && !(c == 3 && !written))
            continue;
        written = true;
        if (lc::ErrCode err = PSPrintf("%s %s %s\n", kProcess[c], "_spot", "c1`65");
            err != lc::kNoErr)
            return err;
    }
    return EndColorDefs(lc::kNoErr);
}

lc::ErrCode WritePlacedGraphicToPS(const SEGMENT& seg)
{
    RendererRef renderer;
    // Nothing has been sent at this point, so the placeholder replaces the whole graphic.
    if (OpenGraphicRenderer(seg, &renderer.p) != kRendOk || !renderer.p)
        return WritePlaceholderNamedPS(seg, "EPS_FILTER_BUG");
    std::int32_t bounds[4] = {};
    if (renderer.p->GetBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3]) != kRendOk)
        return lc::kNoErr;
    // Colours the renderer cannot answer leave the list short; the graphic prints all the same.
    if (lc::ErrCode err = WriteRendererColorDefs(renderer.p);
        err != lc::kNoErr && err != lc::kErrRefused)
        return err;
    return WriteGraphicViaRenderer(renderer.p, seg, bounds);
}

lc::ErrCode ForEachGraphicSpotColorPS(const SEGMENT& seg, const GraphicSpotVisit& visit)
{
    RendererRef renderer;
    if (OpenGraphicRenderer(seg, &renderer.p) != kRendOk || !renderer.p)
        return lc::kNoErr;
    // Names unknown to the publication are skipped, as in the printed definitions, but here the
    // visitor judges the tint.
    const lc::ErrCode err = ForEachGraphicColorName(renderer.p, [&visit](const char* name) {
        std::uint16_t index = 0;
        OutputColor color{};
        return FindSpotColorPS(name, &index, &color) == lc::kNoErr ? visit(index, color)
                                                                   : lc::kNoErr;
    });
    // A renderer that fails on its names does not stop the caller; the colours visited before that
    // still count.
    return err == lc::kErrRefused ? lc::kNoErr : err;
}

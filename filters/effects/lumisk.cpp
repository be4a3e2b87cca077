// Quilted squares: the image reduced to square blocks of one mean value, given a light noise
// texture, seamed by dark lines along the block borders, softened, swollen and embossed from the
// top. RGB images keep the hue and saturation of the block colours; the relief becomes their
// value.
//
// One source row a call:
//
//   source -> block means (s x s, one value per block) -> + noise -> seams -> mean t -> mean t
//                  |                                                                 |
//                  | RGB: HSV block colour -> delay D               maximum b x b <--+
//                  |                             |                        |
//                  +-----------------------------+--> output <- emboss from the top
//
// The delay D is the latency of the softening, swelling and emboss stages, so the block colour
// meets its own relief.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectFrame.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/PixelRoutines.h"
#include "filters/shell/RowCache.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"
#include "filters/shell/WindowFilters.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace lc::shell {

const ParameterTable kParameterTable = lc::effects::kLumisk.table;
const BuildKind kBuildKind = lc::effects::kLumisk.build;
const ParameterSlots kParameterSlots = lc::effects::kLumisk.slots;

namespace {

constexpr int32_t kLightFromTop = 5;
constexpr int32_t kWorkRows = 6;

// The relief factor of each relief setting 0-25.
constexpr float kReliefFactors[26] = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                      1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f,
                                      3.5f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

struct LumiskState {
    // Working values.
    int32_t block;   // s
    int32_t seam;    // w
    int32_t soft;    // t
    int32_t swell;   // b
    int32_t colourDelay;
    double reliefFactor;
    // The run.
    int32_t width;
    int32_t height;
    int32_t planes;
    int32_t rowBytes;
    uint8_t* work[kWorkRows];  // W0 value, W1 source/block colour, W2 delayed colour, W3 seams,
                               // W4 the saved block row, W5 noise
    RowWindow blocks;
    RowWindow softening[2];
    RowWindow swelling;
    RowWindow emboss;
    RowDelay colour;
    // Tables.
    int16_t noise[256];
    uint16_t relief[kTable766];
};

LumiskState& State()
{
    static LumiskState state;
    return state;
}

// The block means of the cache window of output row y (relative row `relative`): on the first
// row of each band of blocks, every block of s pixels takes the mean of the s x s window
// around its first pixel; the other rows of the band repeat the saved row.
void BlockMeanRow(const RowWindow& cache, int32_t s, int32_t relative, int32_t width,
                  int32_t planes, uint8_t* saved, uint8_t* out)
{
    const int32_t rowBytes = width * planes;
    if (relative % s == 0) {
        const int32_t area = s * s;
        for (int32_t start = 0; start < width; start += s) {
            const int32_t first = start - s / 2 + cache.pad;  // padded column of the window
            for (int32_t p = 0; p < planes; ++p) {
                int32_t sum = 0;
                for (int32_t k = 0; k < s; ++k) {
                    const uint8_t* row = cache.rows[k];
                    for (int32_t c = 0; c < s; ++c)
                        sum += row[(first + c) * planes + p];
                }
                const uint8_t mean = static_cast<uint8_t>(sum / area);
                const int32_t end = start + s < width ? start + s : width;
                for (int32_t x = start; x < end; ++x)
                    saved[x * planes + p] = mean;
            }
        }
    }
    std::memcpy(out, saved, static_cast<size_t>(rowBytes));
}

// Seams of width cx along every px-th column and whole seam rows on every py-th band, none within
// a seam width of the edges when border is set.
void GridMaskRow(int32_t py, int32_t px, int32_t cy, int32_t cx, uint8_t seam, uint8_t block,
                 bool border, int32_t relative, int32_t height, int32_t count, uint8_t* out)
{
    const bool seamRow =
        relative % py < cy && (!border || (cy <= relative && relative < height - cy));
    for (int32_t i = 0; i < count; ++i) {
        const bool seamColumn = i % px < cx && (!border || (cx <= i && i < count - cx));
        out[i] = seamRow || seamColumn ? seam : block;
    }
}

void FreeBuffers()
{
    LumiskState& s = State();
    FreeRows(kWorkRows, s.work);
    for (RowWindow* w : {&s.blocks, &s.softening[0], &s.softening[1], &s.swelling, &s.emboss})
        w->Free();
    s.colour.Free();
}

}  // namespace

void InitFilter()
{
    SetMinimumSelection(8);
}

void PrepareFilter()
{
    LumiskState& s = State();
    const lc::filter::FilterRect& area = GetWorkingRect();
    FreeBuffers();
    s.width = area.right - area.left;
    s.height = area.bottom - area.top;
    s.planes = GetPlanes();
    s.rowBytes = s.width * s.planes;

    if (!BeginPrepare(s.height, 1))
        return;
    if (lc::filter::FilterRecord* record = GetFilterRecord()) {
        const int32_t w = s.width;
        record->bufferSpace = 2 * s.soft * (w + s.soft) + s.block * (s.rowBytes + s.block) +
                              s.swell * (w + s.swell) + (s.colourDelay + 6) * s.rowBytes +
                              3 * w + 6;
    }
}

void ComputeFilterSettings()
{
    LumiskState& s = State();
    const CurrentValues& values = GetCurrentValues();
    s.block = values.parameter[0] + 5;
    s.seam = s.block / 5 + 1;
    s.soft = s.block / 3;
    s.swell = s.block / 2 + 1;
    s.colourDelay = 2 * (s.soft / 2) + s.swell / 2 + 1;
    const int32_t relief = values.parameter[1];
    s.reliefFactor = relief >= 0 && relief <= 25 ? static_cast<double>(kReliefFactors[relief])
                                                 : static_cast<double>(1.33f);
}

void StartFilter()
{
    LumiskState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    const int32_t w = s.width;
    bool ok = AllocRows(s.work, kWorkRows, 0, w, s.planes) == 0 &&
              s.blocks.Allocate(s.block, s.block / 2, w, s.planes);
    for (RowWindow& m : s.softening)
        ok = ok && m.Allocate(s.soft, s.soft / 2, w, 1);
    ok = ok && s.swelling.Allocate(s.swell, s.swell / 2, w, 1) && s.emboss.Allocate(3, 1, w, 1) &&
         s.colour.Allocate(s.colourDelay, s.rowBytes);
    if (!ok) {
        FailStart();
        return;
    }
    BuildScaleTable766(s.reliefFactor, s.relief);
    BuildSignedContrastTable(static_cast<double>(0.2f), s.noise);
    const lc::filter::FilterRect& area = GetWorkingRect();
    record->inRect = RowOf(area, area.top);
    record->outRect = record->inRect;
}

void ContinueFilter()
{
    LumiskState& s = State();
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return;
    if (!s.work[kWorkRows - 1] || !s.emboss.rows[0] || !s.colour.rows[0]) {
        RefuseContinueWithoutStart(record);
        return;
    }
    const lc::filter::FilterRect& area = GetWorkingRect();
    const int32_t w = s.width;
    uint8_t* const* r = s.work;
    const bool rgb = s.planes == 3;

    bool fetched = false;
    if (record->inRect.top < area.bottom && record->inRect.bottom > record->inRect.top &&
        record->inData) {
        std::memcpy(r[1], record->inData, static_cast<size_t>(s.rowBytes));
        fetched = true;
        const int32_t next = record->inRect.top + 1;
        record->inRect = next < area.bottom ? RowOf(area, next) : lc::filter::FilterRect{};
    }

    bool quilt = s.blocks.Feed(w, r[1], fetched);
    if (quilt) {
        const int32_t relative = s.blocks.out - 1 - area.top;
        if (rgb) {
            BlockMeanRow(s.blocks, s.block, relative, w, 3, r[4], r[1]);
            RgbToHsvRow(r[1], w);
            ExtractChannel(r[1], r[0], w, 2);
        } else {
            BlockMeanRow(s.blocks, s.block, relative, w, 1, r[4], r[0]);
        }
        FillRandomRow(r[5], s.rowBytes);
        AddTableClamped(r[0], r[5], w, s.noise);
        GridMaskRow(s.block, s.block, s.seam, s.seam, 0, 255, true, relative, s.height, w, r[3]);
        BlendTowardByMask(false, 1.0, r[0], r[3], r[0], w);
    }
    // The delay line has the latency of the stages below, so its answer adds nothing.
    if (rgb)
        static_cast<void>(s.colour.Pass(s.rowBytes, r[1], r[2], quilt));

    for (RowWindow& m : s.softening)
        if ((quilt = m.Feed(w, r[0], quilt)))
            BoxMeanRow(s.soft, s.soft, w, m.pad, r[0], m.rows);
    if ((quilt = s.swelling.Feed(w, r[0], quilt)))
        RankFilterRow(s.swell, s.swell, s.swell * s.swell, w, s.swelling.pad, r[0],
                      s.swelling.rows);
    if (s.emboss.Feed(w, r[0], quilt)) {
        EmbossRows(kLightFromTop, s.relief, w, 1, area, s.emboss.out, r[0], s.emboss.rows);
        const uint8_t* finished = r[0];
        if (rgb) {
            PutChannelInRgbRow(r[0], r[2], w, 2);
            HsvToRgbRow(r[2], w);
            finished = r[2];
        }
        if (record->outData)
            std::memcpy(record->outData, finished, static_cast<size_t>(s.rowBytes));
        AdvanceRowProgress();
        AdvanceOutputRow(record, area);
    }
    EndContinue(record);
}

void FinishFilter()
{
    FreeBuffers();
    EndFinish();
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

}  // namespace lc::shell

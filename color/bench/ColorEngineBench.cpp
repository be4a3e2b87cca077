// The colour of a tint, as drawing asks for it: 1,000,000 GetTintedColorRGB over CMYK colours
// of the current publication at every tint, beside lcms2's own transform called bare on the
// same CMYK values. Prints both times and their ratio and fails when GetTintedColorRGB takes
// more than twice the bare loop (each of three runs; the best of each side counts).
#include "color/ColorConvert.h"
#include "color/ColorRecords.h"

#include "platform/base/ByteOrder.h"
#include "platform/colorengine/tests/BareTransform.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCalls = 1000000;
constexpr int kColors = 16;
constexpr int kRuns = 3;
constexpr double kGoalRatio = 2.0;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr) {
        std::fprintf(stderr, "the publication could not be built\n");
        return 1;
    }
    std::int16_t id = -1;
    HSTORELIST colors = 0;
    if (FSNewList(pub.Store(), 21, &id) != lc::kNoErr ||
        FSOpenList(pub.Store(), id, 1, &colors) != lc::kNoErr) {
        std::fprintf(stderr, "the colour list could not be made\n");
        return 1;
    }
    // Colours 0-3 stand for the fixed entries; 4 on are CMYK colours of the engine.
    for (int i = 0; i < 4 + kColors; ++i) {
        ColorRecord r{};
        r.model = kColorModelCmyk;
        const int k = i - 4;
        const std::uint16_t cmyk[4] = {static_cast<std::uint16_t>(k * 4000),
                                       static_cast<std::uint16_t>(65535 - k * 3000),
                                       static_cast<std::uint16_t>(k * 2500),
                                       static_cast<std::uint16_t>(k * 1000)};
        for (int c = 0; c < 4; ++c)
            lc::StoreLE16(r.components + 2 * c, cmyk[c]);
        if (i >= 4 && ConvertNewColor(&r, 0) != lc::kNoErr) {
            std::fprintf(stderr, "colour %d could not be converted\n", i);
            return 1;
        }
        if (FSInsertBytes(colors, -2, 1, 0, &r) != lc::kNoErr)
            return 1;
    }
    CurrentPubChange()->colors = colors;

    // The calls' colours and tints, and the tinted CMYK each one converts.
    std::vector<std::int16_t> index(kCalls);
    std::vector<std::uint16_t> tint(kCalls);
    std::vector<std::uint16_t[4]> values(kCalls);
    for (int n = 0; n < kCalls; ++n) {
        index[n] = static_cast<std::int16_t>(4 + n % kColors);
        tint[n] = static_cast<std::uint16_t>((n / kColors) % 100);
        ColorRecord r{};
        if (ReadColorRecord(colors, index[n], &r) != lc::kNoErr)
            return 1;
        const std::uint32_t f = (tint[n] * 65535u + 50) / 100;
        for (int c = 0; c < 4; ++c)
            values[n][c] = static_cast<std::uint16_t>((f * r.definitionCmyk[c] + 0x7FFF) / 0xFFFF);
    }

    double engine = 1e9;
    double bare = 1e9;
    unsigned long long sink = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < kCalls; ++n) {
            std::uint32_t rgb = 0;
            if (GetTintedColorRGB(index[n], tint[n], &rgb) != 1) {
                std::fprintf(stderr, "GetTintedColorRGB failed on call %d\n", n);
                return 1;
            }
            sink += rgb;
        }
        engine = std::min(engine, Seconds(start));
        start = std::chrono::steady_clock::now();
        const long long sum = lc::cmstest::BareCmykToRgbLoop(values.data(), values.size());
        bare = std::min(bare, Seconds(start));
        if (sum < 0) {
            std::fprintf(stderr, "the bare transform could not be made\n");
            return 1;
        }
        sink += static_cast<unsigned long long>(sum);
    }
    const double ratio = engine / bare;
    std::printf("GetTintedColorRGB x %d: %.1f ms (%.0f ns a call)\n", kCalls, engine * 1e3,
                engine * 1e9 / kCalls);
    std::printf("bare cmsDoTransform x %d: %.1f ms (%.0f ns a call)\n", kCalls, bare * 1e3,
                bare * 1e9 / kCalls);
    std::printf("ratio %.2f (goal %.1f), checksum %llu\n", ratio, kGoalRatio, sink);
    CurrentPubChange()->colors = 0;
    lc::IgnoreCode(FSCloseList(colors), "the bench's own list");
    return ratio <= kGoalRatio ? 0 : 1;
}

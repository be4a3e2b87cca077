// 1,000 box lines and 1,000 move lines of a script on one page, beside the same number of
// CreateDrawnObject and MoveSelectionBy calls: what a layout command's script line costs over
// the operation itself. The goal is within 2 times; the program prints both and the ratio.
#include "plugins/PluginSetup.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/DrawCommands.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/ScriptRunner.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/SelectionMove.h"
#include "tools/ToolState.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kLines = 1000;

double Millis(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A page of the fixture with a wide pasteboard, the pointer tool current.
bool MakePage(PubFixture* pub)
{
    if (pub->Build() != lc::kNoErr || pub->AddLayerAndTransformLists() != lc::kNoErr)
        return false;
    {
        CurrentPubChange state;
        state->settings.pasteboardLimit = ShortRect(-30000, -30000, 30000, 30000);
    }
    CurrentToolState() = kToolPointer;
    return true;
}

}  // namespace

int main()
{
    lc::testres::ScopedResourceModule resources;
    if (resources.Load(lc::testpaths::KoResourceLibrary()) != lc::kNoErr || !InitPluginManagers()) {
        std::fprintf(stderr, "plugins_layout_commands_bench: the command table cannot be loaded\n");
        return 1;
    }
    double script = 0, direct = 0;
    ScriptRun run;
    lc::ErrCode scriptCode = lc::kNoErr;
    {
        PubFixture pub;
        if (!MakePage(&pub)) {
            std::fprintf(stderr, "plugins_layout_commands_bench: the publication cannot be made\n");
            return 1;
        }
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += "box " + std::to_string(i % 50) + " " + std::to_string(i / 50) + " " +
                    std::to_string(i % 50 + 3) + " " + std::to_string(i / 50 + 2) + "\nmoveby 10 10\n";
        const auto start = std::chrono::steady_clock::now();
        scriptCode = LCRunScriptText(text, nullptr, nullptr, &run);
        script = Millis(start);
    }
    lc::ErrCode directCode = lc::kNoErr;
    {
        PubFixture pub;
        if (!MakePage(&pub))
            return 1;
        const ShortPoint zero = ScriptZeroPoint();
        const std::int32_t delta[2] = {10, 10};
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLines && directCode == lc::kNoErr; ++i) {
            // The corners the script's millimetres come to.
            const auto at = [&](int mm, std::int16_t origin) {
                return static_cast<std::int16_t>(origin + mm * 1440 * 10 / 254);
            };
            const ShortPoint a(at(i % 50, zero.h), at(i / 50, zero.v));
            const ShortPoint b(at(i % 50 + 3, zero.h), at(i / 50 + 2, zero.v));
            directCode = CreateDrawnObject(&CurrentToolState(), kSegKindBox, a, b, false, nullptr);
            MoveSelectionBy(delta);
        }
        direct = Millis(start);
    }
    std::printf("plugins_layout_commands_bench: %d box and %d move lines %.1f ms, the same calls "
                "%.1f ms: %.2f times (goal 2)\n",
                kLines, kLines, script, direct, direct > 0 ? script / direct : 0.0);
    if (scriptCode != lc::kNoErr || directCode != lc::kNoErr) {
        std::fprintf(stderr, "plugins_layout_commands_bench: failed (line %d: %d; calls %d)\n",
                     run.failedLine, scriptCode, directCode);
        return 1;
    }
    return 0;
}

// 10,000 query lines run through the script runner beside 10,000 calls of the same query by
// id: the time a script line costs over the command itself. The goal is within 3 times.
#include "plugins/PluginSetup.h"
#include "plugins/commands/CmdTable.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/ScriptRunner.h"

#include <chrono>
#include <cstdio>
#include <string>

int main()
{
    constexpr int kLines = 10000;
    lc::testres::ScopedResourceModule resources;
    if (resources.Load(lc::testpaths::KoResourceLibrary()) != lc::kNoErr || !InitPluginManagers()) {
        std::fprintf(stderr, "plugins_script_bench: the command table cannot be loaded\n");
        return 1;
    }
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "recorder?\n";

    int replies = 0;
    auto count = [](const char*, void* context) { ++*static_cast<int*>(context); };
    const auto scriptStart = std::chrono::steady_clock::now();
    ScriptRun run;
    const lc::ErrCode scriptCode = LCRunScriptText(text, count, &replies, &run);
    const double script =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scriptStart).count();

    CmdTable table;
    if (table.LoadCmdTable() != 0)
        return 1;
    CMDROW row{};
    const std::int16_t index = table.FindNextByName(-1, "recorder", kKindQuery, &row);
    const auto directStart = std::chrono::steady_clock::now();
    lc::ErrCode directCode = lc::kNoErr;
    for (int i = 0; i < kLines && index >= 0 && directCode == lc::kNoErr; ++i) {
        XLCData params, reply;
        directCode = table.RunById(row.id, &params, &reply);
    }
    const double direct =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - directStart).count();

    std::printf("plugins_script_bench: %d query lines %.1f ms, %d RunById calls %.1f ms: %.2f times\n",
                kLines, script, kLines, direct, direct > 0 ? script / direct : 0.0);
    if (scriptCode != lc::kNoErr || directCode != lc::kNoErr || replies != kLines || index < 0) {
        std::fprintf(stderr, "plugins_script_bench: the queries failed (%d, %d, %d replies)\n",
                     scriptCode, directCode, replies);
        return 1;
    }
    return 0;
}

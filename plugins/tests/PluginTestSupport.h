// Shared pieces of the plug-in interface's tests: the command runner's probes in place of the
// program's undo, palettes and page cycling, and the Korean resource library loaded.
#pragma once

#include "plugins/commands/CmdTable.h"
#include "plugins/recorder/Recorder.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

namespace pluginstest {

struct RunnerProbes {
    static inline int commits = 0;
    static inline int refreshes = 0;
    static inline std::int16_t toolState = 6;
};

inline void UseProbeHooks()
{
    RunnerProbes::commits = 0;
    RunnerProbes::refreshes = 0;
    RunnerProbes::toolState = 6;
    CmdRunnerHooks& h = CmdRunnerHooksNow();
    h.isLayoutViewActive = [] { return true; };
    h.commitUndo = [] { ++RunnerProbes::commits; };
    h.stopPageCycling = [] {};
    h.setHyperlinkAutoUpdate = [](bool) {};
    h.toolState = [] { return RunnerProbes::toolState; };
    h.refreshPalettes = [] { ++RunnerProbes::refreshes; };
}

// The Korean library loaded, the runner on probes, the recorder reset.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        UseProbeHooks();
        ResetScriptRecorder();
    }
    void TearDown() override
    {
        ResetCmdRunnerHooks();
        ResetScriptRecorder();
    }

    lc::testres::ScopedResourceModule m_resources;
};

}  // namespace pluginstest

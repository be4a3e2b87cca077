// A test fixture: the Korean resource library loaded, and its layout menu bar (641) on a
// toolbox main window of a toolbox application, as the program has them.
#pragma once

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ErrCode.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <memory>

// Builds in dependency order, library, menu bar, application, then window, and takes them down in
// reverse, with the window manager reset at both ends so that no test inherits another's windows.
// Derived tests work on the members that SetUp has filled.
class MenuBarFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        m_bar = LoadMenuA(m_library, 641);
        // A failed load gives 0; the assertion returns from SetUp before a window is made for it.
        ASSERT_NE(m_bar, 0u);
        m_app = std::make_unique<lc::toolbox::Application>(900, 48, 8192);
        m_main = std::make_unique<lc::toolbox::Window>();
        ASSERT_TRUE(m_main->Open("Main", nullptr, WS_OVERLAPPEDWINDOW));
        ASSERT_TRUE(m_main->SetMenuBar(m_bar));
        m_app->SetMainWindow(m_main.get());
    }
    void TearDown() override
    {
        // SetMainWindow was given the bare pointer while m_main keeps ownership, so it is cleared
        // before the window is destroyed.
        m_app->SetMainWindow(nullptr);
        m_main.reset();
        m_app.reset();
        lc::win::ResetWindowManager();
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }

    lc::testres::ScopedResourceModule m_resources;
    // Borrowed from m_resources, which releases it.
    HMODULE m_library = 0;
    HMENU m_bar = 0;
    std::unique_ptr<lc::toolbox::Application> m_app;
    std::unique_ptr<lc::toolbox::Window> m_main;
};

// A resource module (a file, or resources built in memory) loaded for a test and made the
// resource library that every lookup of foundation/ResourceStrings.h asks, for as long as the
// object lives. Release (or the end of its scope) puts back the modules the lookups asked
// before and frees the module.
//
//   lc::testres::ScopedResourceModule resources;
//   ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
//   ... FindResourceA(resources.Module(), ...), lc::GetResString(...) ...
//   EXPECT_EQ(resources.Release(), lc::kNoErr);   // or let it go out of scope
#pragma once

#include "foundation/ResourceStrings.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::testres {

class ScopedResourceModule {
public:
    ScopedResourceModule() = default;
    ScopedResourceModule(const ScopedResourceModule&) = delete;
    ScopedResourceModule& operator=(const ScopedResourceModule&) = delete;
    ~ScopedResourceModule() { IgnoreCode(Release(), "the end of a test's resources"); }

    // Loads the module file at `path` and makes it the lookups' resource library, with
    // `program` (the caller's; 0 for none) as their program module. A module loaded before
    // is released first. On failure nothing is loaded and the lookups are as they were.
    [[nodiscard]] ErrCode Load(const std::string& path, HMODULE program = 0)
    {
        IgnoreCode(Release(), "replaced by the new module");
        HMODULE module = 0;
        if (const ErrCode err = ResLoadModuleFile(path.c_str(), &module); err != kNoErr)
            return err;
        Use(module, program);
        return kNoErr;
    }
    // As Load, for a module built in memory from `content`.
    [[nodiscard]] ErrCode LoadContent(const ResContent& content, HMODULE program = 0)
    {
        IgnoreCode(Release(), "replaced by the new module");
        std::vector<std::uint8_t> image;
        if (const ErrCode err = BuildResImage(content, &image); err != kNoErr)
            return err;
        HMODULE module = 0;
        if (const ErrCode err = ResLoadModuleMemory(image.data(), image.size(), &module);
            err != kNoErr)
            return err;
        Use(module, program);
        return kNoErr;
    }

    // Puts back the modules the lookups asked before Load and frees the loaded module.
    // Answers ResFreeModule's code, kNoErr when nothing was loaded.
    ErrCode Release()
    {
        if (m_module == 0)
            return kNoErr;
        SetResourceModules(m_previousLibrary, m_previousProgram);
        const HMODULE module = m_module;
        m_module = 0;
        return ResFreeModule(module);
    }

    // The loaded module, 0 while none is.
    [[nodiscard]] HMODULE Module() const { return m_module; }

private:
    void Use(HMODULE module, HMODULE program)
    {
        m_module = module;
        m_previousLibrary = GetResourceLibrary();
        m_previousProgram = GetProgramModule();
        SetResourceModules(m_module, program);
    }

    HMODULE m_module = 0;
    HMODULE m_previousLibrary = 0;
    HMODULE m_previousProgram = 0;
};

}  // namespace lc::testres

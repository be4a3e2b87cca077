// The checked-in compiled modules (the image fuzzer's seeds): files that earlier builds of the
// compiler wrote must keep loading, and each damaged one must be refused with its code.
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::filesystem::path Seeds()
{
    return lc::testpaths::SourcePath("platform/resources/fuzz/images");
}

struct Seed {
    // file is a name inside Seeds(); what only labels a failure through SCOPED_TRACE and decides
    // nothing.
    const char* file;
    lc::ErrCode code;
    const char* what;
};

// damaged-dialog.rsl expects kNoErr here because loading a module does not report damage inside a
// template; that shows up only when the dialog is parsed, in TemplatesInsideAModuleParse below.
constexpr Seed kSeedCases[] = {
    {"sample.rsl", lc::kNoErr, "every statement of the compiler's sample script"},
    {"templates.rsl", lc::kNoErr, "a menu, accelerators and dialogs"},
    {"shell-messages.rsl", lc::kNoErr, "a filter shell's test module"},
    {"filter-hostima.rsl", lc::kNoErr, "a whole filter library's blob"},
    {"empty.rsl", lc::kNoErr, "the header alone"},
    {"damaged-dialog.rsl", lc::kNoErr, "a sound module holding a damaged dialog"},
    {"damaged-truncated.rsl", lc::kErrResDamaged, "cut in half"},
    {"damaged-checksum.rsl", lc::kErrResDamaged, "one byte flipped"},
    {"damaged-version.rsl", lc::kErrResVersion, "another format version"},
    {"damaged-text-past-end.rsl", lc::kErrResDamaged, "a string that starts at the end"},
    {"damaged-huge-count.rsl", lc::kErrResDamaged, "a data count far past the file"},
    {"damaged-unsorted.rsl", lc::kErrResDamaged, "strings out of order"},
    {"damaged-name-in-table.rsl", lc::kErrResDamaged, "a name inside the data table"},
};

TEST(ImageSeeds, LoadOrAreRefusedWithTheirCode)
{
    // Taken before the loop and compared after it, so a module left behind by a successful or a
    // refused load shows up, whatever the count was at the start.
    const std::size_t modules = ResGetModuleCount();
    for (const Seed& seed : kSeedCases) {
        SCOPED_TRACE(seed.file);
        SCOPED_TRACE(seed.what);
        // Starts as 123 rather than kNullHandle, so the check on a refused file passes only if the
        // load call itself reset the handle.
        HMODULE module = 123;
        EXPECT_EQ(ResLoadModuleFile((Seeds() / seed.file).c_str(), &module), seed.code);
        if (seed.code == lc::kNoErr)
            EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
        else
            EXPECT_EQ(module, kNullHandle);
    }
    EXPECT_EQ(ResGetModuleCount(), modules);
}

TEST(ImageSeeds, EveryFileHasItsCase)
{
    // Comparing two sets catches both mistakes, a file with no row in kSeedCases and a row whose
    // file is gone, and makes the unspecified order of directory_iterator harmless.
    std::set<std::string> listed;
    for (const Seed& seed : kSeedCases)
        listed.insert(seed.file);
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(Seeds()))
        present.insert(entry.path().filename().string());
    EXPECT_EQ(present, listed) << "a seed (or a kept finding) needs its expected answer here";
}

// Reads template `id` of `type` from `module` with `parse`; the parser's answer.
template <typename T, typename Parse>
lc::ErrCode ParseFromModule(HMODULE module, std::uint16_t type, ResName id, Parse parse)
{
    const HRSRC found = FindResourceA(module, id, type);
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = LockResource(loaded);
    // An ASSERT_ macro cannot be used in a function that returns a value, so a null pointer is
    // recorded as a failure here and the function goes on; the next step then answers kErrRefused
    // without calling the parser.
    EXPECT_NE(bytes, nullptr);
    T parsed;
    const lc::ErrCode err = bytes ? parse(bytes, SizeofResource(module, found), &parsed) : lc::kErrRefused;
    // Released only after the parse, since bytes was obtained through this handle.
    EXPECT_EQ(FreeResource(loaded), 1);
    return err;
}

TEST(ImageSeeds, TemplatesInsideAModuleParse)
{
    // dialog is the expected answer for dialog 200 alone; the other templates must parse in both
    // files.
    struct Case { const char* file; lc::ErrCode dialog; };
    const Case cases[] = {
        {"templates.rsl", lc::kNoErr},
        {"damaged-dialog.rsl", lc::kErrResDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HMODULE module = kNullHandle;
        // ASSERT, because nothing below makes sense without a loaded module.
        ASSERT_EQ(ResLoadModuleFile((Seeds() / c.file).c_str(), &module), lc::kNoErr);
        EXPECT_EQ(ParseFromModule<lc::MenuTemplate>(module, RT_MENU, 100, lc::ParseMenuTemplate),
                  lc::kNoErr);
        EXPECT_EQ(ParseFromModule<lc::AcceleratorTemplate>(module, RT_ACCELERATOR, 100,
                                                           lc::ParseAcceleratorTemplate),
                  lc::kNoErr);
        EXPECT_EQ(ParseFromModule<lc::DialogTemplate>(module, RT_DIALOG, 200, lc::ParseDialogTemplate),
                  c.dialog);
        // Looked up by name instead of number. It must parse even in damaged-dialog.rsl, which
        // shows that one bad dialog does not spoil its neighbours.
        EXPECT_EQ(ParseFromModule<lc::DialogTemplate>(module, RT_DIALOG, "Named", lc::ParseDialogTemplate),
                  lc::kNoErr);
        EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
    }
}

}  // namespace

// Every entry a client binds is found by its name and answers that the rasteriser is not
// running, without writing into what it is given.
#include "platform/fontraster/FontRaster.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace lc::fontraster;

// The cast is unchecked: Proc has to be the header's type for that very name, or the call goes
// through the wrong signature.
template <typename Proc>
Proc Entry(const char* name)
{
    return reinterpret_cast<Proc>(FindEntry(name));
}

TEST(FontRaster, EveryNamedEntryAnswersNotRunning)
{
    // Walks the header's own table, so a name added there is covered here without a change to the
    // test.
    for (const char* name : kEntryNames)
        EXPECT_NE(FindEntry(name), nullptr) << name;
    EXPECT_EQ(FindEntry("FRXNoSuchEntry"), nullptr);
    EXPECT_EQ(FindEntry("frxisup"), nullptr) << "names compare with their case";
    EXPECT_EQ(FindEntry(nullptr), nullptr);

    EXPECT_EQ(Entry<IsUpProc>("FRXIsUp")(), 0);
    EXPECT_EQ(Entry<GetVersionProc>("FRXGetVersion")(), 0);
    FontInfo info;
    // FontInfo starts with kind 0, so 7 is a mark that even a write of the default value would
    // erase.
    info.kind = 7;
    EXPECT_EQ(Entry<FontAvailableProc>("FRXFontAvailable")("Times", 400, 0, 0, 0, &info),
              kFrxInactive);
    EXPECT_EQ(info.kind, 7);
    HFONT previous = 5;
    EXPECT_EQ(Entry<SelectObjectProc>("FRXSelectObject")(1, 2, 6, &previous), kFrxInactive);
    EXPECT_EQ(previous, 5u);
    // The buffer starts with text in it, so an entry that merely emptied the string would show
    // too.
    char name[8] = "keep";
    EXPECT_EQ(Entry<GetPostScriptNameProc>("FRXGetPostScriptName")("Times", name, sizeof name),
              kFrxInactive);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(Entry<FontSelectedProc>("FRXFontSelected")(1), kFrxInactive);
    // A null callback will do, since the entry answers without calling it.
    EXPECT_EQ(Entry<EnumMMFontsProc>("FRXEnumMMFonts")(nullptr, 0), kFrxInactive);
    EXPECT_EQ(Entry<XYShowTextProc>("FRXXYShowText")(1, 0, 0, "a", 1, nullptr), kFrxInactive);
}

}  // namespace

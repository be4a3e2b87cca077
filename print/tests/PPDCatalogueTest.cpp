/*
 * Checks the catalogue of printer descriptions: how it is built, sorted and searched, and how its
 * cache file carries it from one run to the next. Each test writes small descriptions into a
 * folder of its own and calls EnsurePPDCatalogue, which must come before any question about
 * entries. FreePPDCatalogue drops what is in memory, so a second Ensure stands for a new run that
 * has just the cache file and the folder to go by. Several tests edit the cache's bytes between
 * the two, to tell remembered data from data read again.
 */
#include "print/PPDCatalogue.h"

#include "print/tests/PPDFolder.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PPDCatalogueTest : public ::testing::Test {
protected:
    // An empty nick leaves the *NickName line out altogether, to test a description that has none.
    void Write(const std::string& name, const std::string& nick)
    {
        std::string text = "*PPD-Adobe: \"4.3\"\r\n*ModelName: \"m\"\r\n";
        if (!nick.empty())
            text += "*NickName: \"" + nick + "\"\r\n";
        m_folder.Write(name, text);
    }
    // The names come in display order, so a test compares content and sorting together.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < PPDCatalogueCount(); ++i)
            names.push_back(GetPPDEntry(i)->nickName);
        return names;
    }
    PPDFolder m_folder{"ppdcat"};
    // This refers into m_folder, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    const fs::path& m_root = m_folder.Root();
};

TEST_F(PPDCatalogueTest, NicknamesSortWithDuplicatesMadeUnique)
{
    Write("b.ppd", "Zeta Laser");
    Write("a.ppd", "alpha Jet");
    Write("c.PPD", "Zeta Laser");
    Write("none.ppd", "");
    Write("notes.txt", "Not a description");
    Write(std::string(60, 'x') + ".ppd", "Too Long A Name");   // 64 bytes: left out
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    // Sorting ignores case, or "Zeta" would come before "alpha". A description without a nickname
    // goes by its file name, and two with the same nickname each get "/" and their file name
    // added. The .PPD extension counts in either case, while notes.txt is passed over.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha Jet", "none.ppd", "Zeta Laser/b.ppd",
                                                 "Zeta Laser/c.PPD"}));
    // The flag records that the shown name was extended and is not the description's own nickname.
    EXPECT_EQ(GetPPDEntry(2)->catFlags & kCatMadeUnique, kCatMadeUnique);
    EXPECT_EQ(FindPPDByFileName("C.ppd"), 3);
    EXPECT_EQ(FindPPDByNickName("ALPHA JET"), 0);
    EXPECT_EQ(MakePPDFilePath("a.ppd"), (m_root / "ppd" / "a.ppd").string());
    EXPECT_EQ(MakePPDFilePath("gone.ppd"), "");
    EXPECT_EQ(NoPPDFiles(), 0);
    // The cache sits beside the settings, never in the descriptions' folder.
    EXPECT_EQ(fs::path(PPDCacheFilePath()).parent_path(), m_root / "config");
    EXPECT_TRUE(fs::exists(PPDCacheFilePath()));
    EXPECT_EQ(EnsurePPDCatalogue(false), 0);   // nothing changed
}

TEST_F(PPDCatalogueTest, ALaterRunRereadsOnlyChangedFiles)
{
    Write("a.ppd", "Alpha");
    Write("b.ppd", "Beta");
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    // Mark what the cache remembers, so that a file read again shows.
    std::ifstream in(PPDCacheFilePath(), std::ios::binary);
    // The image is read, changed and written back in the cache's own format, so that it still
    // passes as valid. Each entry's nickname becomes "Cached " and its file name, a text that no
    // description contains.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    PPDCacheImage image;
    ASSERT_TRUE(ReadPPDCacheImage(bytes.data(), bytes.size(), &image));
    ASSERT_EQ(image.entries.size(), 2u);
    for (PPDCATENTRY& e : image.entries)
        std::strcpy(e.nickName, (std::string("Cached ") + e.fileName).c_str());
    bytes = WritePPDCacheImage(image);
    std::ofstream(PPDCacheFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(PPDFileChanged("a.ppd"), 0);
    // The longer nickname changes the file's size too, so the change need not be seen from its
    // time alone.
    Write("b.ppd", "Beta Two, longer");
    EXPECT_EQ(PPDFileChanged("b.ppd"), 1);
    // A file that the catalogue has never seen counts as changed.
    EXPECT_EQ(PPDFileChanged("c.ppd"), 1);

    FreePPDCatalogue();   // as a new run
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    // b.ppd was read again and shows its new name. a.ppd shows the marked name, which proves that
    // it came from the cache without being opened.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Beta Two, longer", "Cached a.ppd"}));
}

TEST_F(PPDCatalogueTest, ADamagedCacheIsRebuilt)
{
    Write("a.ppd", "Alpha");
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    std::ifstream in(PPDCacheFilePath(), std::ios::binary);
    const std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // Each case overwrites one 16-bit little-endian word of a sound cache. The count of 2 is the
    // subtle one: it is small and plausible, but the file has bytes for one entry, so the reader
    // must check the count against the size.
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint16_t word;
    } damages[] = {
        {"a huge count", 4, 60000}, {"a count past the size", 4, 2}, {"another format", 0, 2},
        {"another tag", 270, 0x4141},
    };
    for (const Damage& d : damages) {
        // Each case starts from the sound bytes, so that the damages do not add up.
        std::vector<std::uint8_t> bytes = good;
        lc::StoreLE16(bytes.data() + d.at, d.word);
        PPDCacheImage image;
        EXPECT_FALSE(ReadPPDCacheImage(bytes.data(), bytes.size(), &image)) << d.what;
        std::ofstream(PPDCacheFilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FreePPDCatalogue();
        ASSERT_EQ(EnsurePPDCatalogue(false), 1) << d.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"Alpha"}) << d.what;
        std::ifstream again(PPDCacheFilePath(), std::ios::binary);
        const std::vector<std::uint8_t> rebuilt((std::istreambuf_iterator<char>(again)), {});
        // The rebuilt file is exactly the header and 136 bytes for the one description, so nothing
        // of the damaged file was carried over.
        EXPECT_EQ(rebuilt.size(), kPPDCacheHeaderSize + 136) << d.what;
    }
    // A truncated file is no cache either.
    PPDCacheImage image;
    // One missing byte is enough for refusal: the size must cover the entries to the last byte.
    EXPECT_FALSE(ReadPPDCacheImage(good.data(), good.size() - 1, &image));
}

TEST_F(PPDCatalogueTest, NoFolderOrNoDescriptions)
{
    // Both failures answer -1, and the state tells them apart: kErrNoPPDDirectory while the folder
    // is empty, kErrNoPPDCatalogue once it holds a file that is no description.
    EXPECT_EQ(EnsurePPDCatalogue(false), -1);   // the folder holds no file at all
    EXPECT_EQ(PPDCatalogueState(), kErrNoPPDDirectory);
    Write("notes.txt", "x");
    EXPECT_EQ(EnsurePPDCatalogue(false), -1);
    EXPECT_EQ(PPDCatalogueState(), kErrNoPPDCatalogue);
    EXPECT_EQ(NoPPDFiles(), 1);
}

TEST_F(PPDCatalogueTest, TheCurrentEntryIsRememberedAcrossRuns)
{
    Write("a.ppd", "Alpha");
    Write("b.ppd", "Beta");
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    RememberCurrentPPD(1);
    FreePPDCatalogue();
    // The test does not depend on whether this run had to build anything, so any answer but a
    // failure will do.
    ASSERT_GE(EnsurePPDCatalogue(false), 0);
    EXPECT_EQ(GetCurrentPPD(), 1);
    char nick[64] = {}, file[64] = {};
    // With both names empty the remembered entry is chosen and its file name is filled in. In the
    // next call file still holds "b.ppd" while nick says "Alpha": the nickname wins, and file is
    // overwritten to match.
    EXPECT_EQ(ChoosePPD(nick, file), 1);
    EXPECT_STREQ(file, "b.ppd");
    std::strcpy(nick, "Alpha");
    EXPECT_EQ(ChoosePPD(nick, file), 0);
    EXPECT_STREQ(file, "a.ppd");
}

TEST_F(PPDCatalogueTest, OptionListsAreKeptInTheCacheAcrossRuns)
{
    Write("a.ppd", "Alpha");
    Write("b.ppd", "Beta");
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    std::uint16_t value = 0;
    EXPECT_EQ(GetPPDOption(0, &value), lc::kErrRefused);   // nothing loaded
    ASSERT_EQ(SelectPPDOptionList(1), 0);
    // There are two entries, so index 2 is refused and entry 1 stays selected. The options set
    // next go into its list, as the count of 2 read from it below shows.
    EXPECT_EQ(SelectPPDOptionList(2), -1);
    ASSERT_EQ(SetPPDOption(3, 1), lc::kNoErr);
    ASSERT_EQ(SetPPDOption(5, 0), lc::kNoErr);
    ASSERT_EQ(SavePPDOptionList(), lc::kNoErr);
    ASSERT_EQ(SelectPPDOptionList(0), 0);
    ASSERT_EQ(SetPPDOption(7, 2), lc::kNoErr);
    ASSERT_EQ(SavePPDOptionList(), lc::kNoErr);
    // A shorter list goes back in place: the file does not grow.
    const auto size = fs::file_size(PPDCacheFilePath());
    ASSERT_EQ(SelectPPDOptionList(1), 0);
    // The answer is the count before the cut. Option 3 was set first and survives, and option 5
    // falls off the end, which is why it is refused after the new run.
    EXPECT_EQ(SetPPDOptionCount(1), 2);
    ASSERT_EQ(SetPPDOption(3, 4), lc::kNoErr);
    ASSERT_EQ(SavePPDOptionList(), lc::kNoErr);
    EXPECT_EQ(fs::file_size(PPDCacheFilePath()), size);

    FreePPDCatalogue();   // as a new run
    ASSERT_GE(EnsurePPDCatalogue(false), 0);
    ASSERT_EQ(SelectPPDOptionList(1), 0);
    EXPECT_EQ(GetPPDOption(3, &value), lc::kNoErr);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(GetPPDOption(5, &value), lc::kErrRefused);
    ASSERT_EQ(SelectPPDOptionList(0), 0);
    EXPECT_EQ(GetPPDOption(7, &value), lc::kNoErr);
    EXPECT_EQ(value, 2);
    // A grown list takes a free slot first.
    EXPECT_EQ(SetPPDOptionCount(3), -1);
    ASSERT_EQ(SetPPDOption(9, 1), lc::kNoErr);
    EXPECT_EQ(SetPPDOptionCount(2), 3);

    // A list that points past the data area is dropped, not read.
    std::ifstream in(PPDCacheFilePath(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    PPDCacheImage image;
    ASSERT_TRUE(ReadPPDCacheImage(bytes.data(), bytes.size(), &image));
    // The index is set far beyond the little data this cache holds. The entries themselves remain
    // valid, so selecting the list still works and it is simply empty.
    for (PPDCATENTRY& e : image.entries)
        e.optionListIndex = 0x7000;
    bytes = WritePPDCacheImage(image);
    std::ofstream(PPDCacheFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FreePPDCatalogue();
    ASSERT_GE(EnsurePPDCatalogue(false), 0);
    ASSERT_EQ(SelectPPDOptionList(0), 0);
    EXPECT_EQ(GetPPDOption(7, &value), lc::kErrRefused);
}

TEST_F(PPDCatalogueTest, TheDisplayOrderCanFollowFileNames)
{
    Write("z.ppd", "Alpha");
    Write("m.ppd", "Beta");
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
    // By file name m.ppd comes before z.ppd, which puts Beta first. The order changes at once,
    // without another Ensure.
    SetPPDDisplayByFileName(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Beta", "Alpha"}));
    // The chosen order outlives the catalogue in memory, so it has to be set back at the end or
    // later tests would sort differently.
    FreePPDCatalogue();
    ASSERT_EQ(EnsurePPDCatalogue(false), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Beta", "Alpha"}));
    SetPPDDisplayByFileName(false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
}

// A non-zero return ends the listing. The test is for exactly two names, so the vector must be
// emptied before it is used again, or the stop would never come.
int Collect(const char* name, void* data)
{
    auto* names = static_cast<std::vector<std::string>*>(data);
    names->push_back(name);
    return names->size() == 2 ? 1 : 0;   // stop after two
}

TEST_F(PPDCatalogueTest, TheCatalogueCommandAnswersNamesAndTheirOtherForm)
{
    Write("a.ppd", "Alpha");
    Write("b.ppd", "Beta");
    Write("c.ppd", "Gamma");
    std::int32_t answer = -1;
    char out[64] = {};
    ASSERT_EQ(PPDCatalogueCommand(2, nullptr, out, nullptr, nullptr, &answer, nullptr), lc::kNoErr);
    EXPECT_EQ(answer, 0);   // by nickname

    std::vector<std::string> seen;
    ASSERT_EQ(PPDCatalogueCommand(3, nullptr, out, Collect, &seen, &answer, nullptr), lc::kNoErr);
    EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(answer, 1);
    seen.clear();
    // With a name given, the callback gets just the matching entry, and out receives the other
    // form: the nickname for a file name here. A name that is not in the catalogue gives an error
    // instead of an empty answer.
    ASSERT_EQ(PPDCatalogueCommand(3 | kPPDCommandByFileName, "c.ppd", out, Collect, &seen,
                                  &answer, nullptr),
              lc::kNoErr);
    EXPECT_EQ(seen, std::vector<std::string>{"c.ppd"});
    EXPECT_STREQ(out, "Gamma");
    EXPECT_EQ(PPDCatalogueCommand(3, "Delta", out, Collect, &seen, &answer, nullptr),
              kErrPPDNameNotCatalogued);

    HGLOBAL names = 0;
    ASSERT_EQ(PPDCatalogueCommand(4, nullptr, out, nullptr, nullptr, &answer, &names), lc::kNoErr);
    void* bytes = nullptr;
    ASSERT_EQ(VMLockHandle(names, &bytes), lc::kNoErr);
    // The names follow one another, each with its own NUL, and one more NUL ends the list: 6 + 5 +
    // 6 + 1 = 18 bytes.
    EXPECT_EQ(std::memcmp(bytes, "Alpha\0Beta\0Gamma\0\0", 18), 0);
    // The caller owns the block that command 4 hands out and must unlock it before disposing of
    // it.
    lc::IgnoreCode(VMUnlockHandle(names), "locked above");
    lc::IgnoreCode(VMDisposeHandle(names), "made above");
}

}  // namespace

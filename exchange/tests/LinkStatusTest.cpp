// Link status: what a link's file is found to be (a plain file, missing, a folder, a FIFO, a
// path the publication did not terminate), when a link counts as modified, and the story a
// text link belongs to.
#include "exchange/links/LinkStatus.h"

#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LinkStatusTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = testing::TempDir() + "/linkstatus_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static LINKREC Linked(const std::string& path)
    {
        LINKREC rec{};
        std::strncpy(rec.spec.path, path.c_str(), sizeof rec.spec.path - 1);
        rec.flags = kLinkSourceStory | kLinkStateLinked | kLinkHasSpec;
        rec.fileTime = 0xFFFFFFFF;
        return rec;
    }
    std::string m_folder;
};

TEST_F(LinkStatusTest, FileStateOfWhatThePathNames)
{
    const std::string file = File("a.txt", "12345");
    const std::string fifo = m_folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool found;
        std::uint8_t code;
    };
    const Case cases[] = {
        {file, true, kFileStateFound},
        {m_folder + "/gone.txt", false, kFileStateNotFound},
        {m_folder + "/gone/deeper.txt", false, kFileStateNotFound},
        {file + "/below", false, kFileStateNotFound},
        {m_folder, false, kFileStateOther},   // a folder
        {fifo, false, kFileStateOther},       // never opened: no hang
        {"", false, kFileStateNotFound},
    };
    for (const Case& c : cases) {
        LINKSTATUS status{};
        ComputeLinkStatus(Linked(c.path), &status);
        EXPECT_EQ((status.flags & kStatusFileFound) != 0, c.found) << c.path;
        EXPECT_EQ((status.flags & kStatusFileStateMask) >> kStatusFileStateShift, c.code) << c.path;
        const std::uint32_t size = status.size;
        EXPECT_EQ(size, c.found ? 5u : 0u) << c.path;
        const std::uint32_t page = status.pageNumber;
        EXPECT_EQ(page, 0u);
    }
}

TEST_F(LinkStatusTest, AnUnterminatedPathIsNoFile)
{
    // A record whose path fills the whole field (as a damaged or hostile file may hold) names
    // nothing: the bytes after the field are never read as part of it.
    LINKREC rec = Linked(File("b.txt", "x"));
    std::memset(rec.spec.path, 'a', sizeof rec.spec.path);
    std::uint8_t code = 0;
    EXPECT_FALSE(GetSpecFileState(rec.spec, &code));
    EXPECT_EQ(code, kFileStateOther);
    LINKSTATUS status{};
    ComputeLinkStatus(rec, &status);
    EXPECT_EQ(status.flags & kStatusFileFound, 0);
}

TEST_F(LinkStatusTest, OnlyALinkedSourceOrALinkedObjectIsLookedFor)
{
    const std::string file = File("c.txt", "abc");
    LINKREC unlinked = Linked(file);
    unlinked.flags &= static_cast<std::uint16_t>(~kLinkStateMask);
    LINKREC noSource = Linked(file);
    noSource.flags &= static_cast<std::uint16_t>(~kLinkHasSpec);
    LINKREC embedded = Linked(file);
    embedded.kindWord = static_cast<std::uint16_t>(kLinkKindEmbeddedObject << 12);
    LINKREC linkedObject = noSource;
    linkedObject.kindWord = static_cast<std::uint16_t>(kLinkKindLinkedObject << 12);
    const std::pair<LINKREC, bool> cases[] = {
        {Linked(file), true}, {unlinked, false}, {noSource, false},
        {embedded, false},    {linkedObject, true},
    };
    for (const auto& [rec, found] : cases) {
        LINKSTATUS status{};
        ComputeLinkStatus(rec, &status);
        EXPECT_EQ((status.flags & kStatusFileFound) != 0, found)
            << std::hex << rec.flags << " " << rec.kindWord;
    }
}

TEST_F(LinkStatusTest, ModifiedWhenTheFileTimeDiffersAndTheLinkReadsItsFile)
{
    const std::string file = File("d.txt", "abc");
    LINKINFO info{};
    info.rec = Linked(file);
    ComputeLinkStatus(info.rec, &info.status);
    info.rec.fileTime = info.status.fileTime;
    EXPECT_FALSE(IsLinkModified(info));
    info.rec.fileTime = info.status.fileTime - 10;
    EXPECT_TRUE(IsLinkModified(info));
    // A stored copy that is not updated automatically keeps what it has.
    info.rec.flags |= kLinkStoreCopy;
    EXPECT_TRUE(IsLinkFileChanged(info));
    EXPECT_FALSE(IsLinkModified(info));
    info.rec.flags |= kLinkAutoUpdate;
    EXPECT_TRUE(IsLinkModified(info));
    // A missing file is not modified.
    std::filesystem::remove(file);
    ComputeLinkStatus(info.rec, &info.status);
    EXPECT_FALSE(IsLinkModified(info));
}

}  // namespace

// The program's own font files: a face added is found by name and listed, a face removed is
// gone while the other added faces stay, a scalable font resource adds the file it names, and
// what is not a font is refused. The faces are copies of an installed face renamed in their
// name tables, so no other font on the machine answers to their names.
#include "platform/win/FontMetrics.h"

#include "platform/win/Gdi.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FamilyOf(const char* face)
{
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    const HFONT font = CreateFontIndirectA(&lf);
    std::string family;
    std::string file;
    EXPECT_EQ(lc::win::GetFontMatch(font, &family, &file), lc::kNoErr);
    DeleteObject(font);
    return family;
}

int CountListed(const char* family)
{
    const HDC dc = CreateCompatibleDC(0);
    int count = 0;
    EnumFontFamiliesA(
        dc, family,
        [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
            ++*reinterpret_cast<int*>(data);
            return 1;
        },
        reinterpret_cast<LPARAM>(&count));
    DeleteDC(dc);
    return count;
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a copy of `source` whose name table says `to` (same length) wherever it said `from`,
// in single-byte and in UTF-16 names.
void WriteRenamed(const std::string& source, const std::string& target, const std::string& from,
                  const std::string& to)
{
    ASSERT_EQ(from.size(), to.size());
    std::vector<char> font = ReadAll(source);
    ASSERT_GT(font.size(), 12u);
    const std::uint16_t tables = lc::LoadBE16(font.data() + 4);
    std::size_t offset = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        const char* record = font.data() + 12 + i * 16;
        if (std::memcmp(record, "name", 4) == 0) {
            offset = lc::LoadBE32(record + 8);
            length = lc::LoadBE32(record + 12);
        }
    }
    ASSERT_GT(length, 0u);
    ASSERT_LE(offset + length, font.size());
    auto wide = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out += '\0';
            out += c;
        }
        return out;
    };
    std::string names(font.data() + offset, length);
    int replaced = 0;
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{wide(from), wide(to)}})
        for (std::size_t at = names.find(a); at != std::string::npos; at = names.find(a, at)) {
            names.replace(at, a.size(), b);
            ++replaced;
        }
    ASSERT_GT(replaced, 1);
    std::memcpy(font.data() + offset, names.data(), length);
    std::ofstream out(target, std::ios::binary);
    out.write(font.data(), static_cast<std::streamsize>(font.size()));
}

class FontResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/lc-fontres-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        LOGFONTA lf{};
        lf.lfHeight = -16;
        std::strcpy(lf.lfFaceName, "DejaVu Sans Mono");
        const HFONT font = CreateFontIndirectA(&lf);
        std::string family;
        ASSERT_EQ(lc::win::GetFontMatch(font, &family, &m_source), lc::kNoErr);
        DeleteObject(font);
        ASSERT_EQ(family, "DejaVu Sans Mono");
        WriteRenamed(m_source, Path("first.ttf"), "DejaVu", "Lcfirs");
        WriteRenamed(m_source, Path("second.ttf"), "DejaVu", "Lcsecd");
    }
    void TearDown() override { fs::remove_all(m_folder); }
    std::string Path(const char* name) const { return m_folder + "/" + name; }

    std::string m_folder;
    std::string m_source;
};

TEST_F(FontResources, AnAddedFaceIsFoundUntilItIsRemoved)
{
    ASSERT_NE(FamilyOf("Lcfirs Sans Mono"), "Lcfirs Sans Mono");
    EXPECT_EQ(CountListed("Lcfirs Sans Mono"), 0);

    const std::string first = Path("first.ttf");
    const std::string second = Path("second.ttf");
    EXPECT_EQ(AddFontResourceA(first.c_str()), 1);
    EXPECT_EQ(AddFontResourceA(second.c_str()), 1);
    EXPECT_EQ(FamilyOf("Lcfirs Sans Mono"), "Lcfirs Sans Mono");
    EXPECT_EQ(FamilyOf("Lcsecd Sans Mono"), "Lcsecd Sans Mono");
    EXPECT_EQ(CountListed("Lcfirs Sans Mono"), 1);
    EXPECT_EQ(AddFontResourceA(first.c_str()), 1) << "added once, answered again";

    EXPECT_TRUE(RemoveFontResourceA(first.c_str()));
    EXPECT_NE(FamilyOf("Lcfirs Sans Mono"), "Lcfirs Sans Mono");
    EXPECT_EQ(CountListed("Lcfirs Sans Mono"), 0);
    EXPECT_EQ(FamilyOf("Lcsecd Sans Mono"), "Lcsecd Sans Mono") << "the other stays";
    EXPECT_FALSE(RemoveFontResourceA(first.c_str())) << "no longer added";

    EXPECT_TRUE(RemoveFontResourceA(second.c_str()));
    EXPECT_NE(FamilyOf("Lcsecd Sans Mono"), "Lcsecd Sans Mono");
}

// A font object realizes its face once and keeps it while the installed faces stay as they
// are: one made before its face is added takes the face once it is added, and gives it up
// once it is removed.
TEST_F(FontResources, AFontMadeBeforeItsFaceFollowsTheFaceBeingAddedAndRemoved)
{
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "Lcfirs Sans Mono");
    const HFONT font = CreateFontIndirectA(&lf);
    auto familyOf = [font] {
        std::string family;
        EXPECT_EQ(lc::win::GetFontMatch(font, &family, nullptr), lc::kNoErr);
        return family;
    };
    const std::string before = familyOf();
    ASSERT_NE(before, "Lcfirs Sans Mono");
    EXPECT_EQ(familyOf(), before) << "asked again, the same face";

    const std::string first = Path("first.ttf");
    ASSERT_EQ(AddFontResourceA(first.c_str()), 1);
    EXPECT_EQ(familyOf(), "Lcfirs Sans Mono");
    EXPECT_TRUE(RemoveFontResourceA(first.c_str()));
    EXPECT_EQ(familyOf(), before);
    DeleteObject(font);
}

TEST_F(FontResources, AScalableFontResourceAddsTheFileItNames)
{
    const std::string resource = Path("face.for");
    ASSERT_TRUE(CreateScalableFontResourceA(0, resource.c_str(), "first.ttf", m_folder.c_str()));
    EXPECT_EQ(AddFontResourceA(resource.c_str()), 1);
    EXPECT_EQ(FamilyOf("Lcfirs Sans Mono"), "Lcfirs Sans Mono");
    EXPECT_TRUE(RemoveFontResourceA(resource.c_str()));
    EXPECT_NE(FamilyOf("Lcfirs Sans Mono"), "Lcfirs Sans Mono");

    // Made again over the old one, with the font file's absolute path.
    const std::string absolute = Path("second.ttf");
    ASSERT_TRUE(CreateScalableFontResourceA(0, resource.c_str(), absolute.c_str(), nullptr));
    EXPECT_EQ(AddFontResourceA(resource.c_str()), 1);
    EXPECT_EQ(FamilyOf("Lcsecd Sans Mono"), "Lcsecd Sans Mono");
    EXPECT_TRUE(RemoveFontResourceA(resource.c_str()));
}

TEST_F(FontResources, WhatIsNotAFontIsRefused)
{
    const std::string text = Path("notes.txt");
    std::ofstream(text) << "not a font\n";
    const std::string damaged = Path("damaged.for");
    std::ofstream(damaged) << "LC65K scalable font resource 1\n" << Path("first.ttf");  // no end
    const std::string missing = Path("missing.ttf");
    for (const std::string& file : {text, damaged, missing}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(AddFontResourceA(file.c_str()), 0);
        EXPECT_FALSE(RemoveFontResourceA(file.c_str()));
    }
    EXPECT_EQ(AddFontResourceA(nullptr), 0);
    EXPECT_EQ(AddFontResourceA(""), 0);
    EXPECT_FALSE(RemoveFontResourceA(nullptr));
    const std::string resource = Path("text.for");
    EXPECT_FALSE(CreateScalableFontResourceA(0, resource.c_str(), text.c_str(), nullptr));
    EXPECT_FALSE(fs::exists(resource));
    EXPECT_FALSE(CreateScalableFontResourceA(0, nullptr, text.c_str(), nullptr));
    EXPECT_FALSE(CreateScalableFontResourceA(0, resource.c_str(), nullptr, nullptr));
}

}  // namespace

// A compiled file damaged in any way is refused, or at worst read within its bounds; never
// a crash. Run under the sanitizer build, this shows that nothing reads outside the file.
#include "devtools/rescomp/ScriptCompiler.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Without LC_TEST_DATA the folder is relative to the working directory, so the tests must then be
// started where tests/data can be reached.
std::filesystem::path DataFolder()
{
    const char* data = std::getenv("LC_TEST_DATA");
    return data ? std::filesystem::path(data) : std::filesystem::path("tests/data");
}

// Uses EXPECT because ASSERT needs a function returning void. After a failure it still returns
// whatever bytes it has, so callers that loop over them may have nothing to loop over.
std::vector<std::uint8_t> CompiledSample()
{
    lc::ScriptCompiler compiler;
    EXPECT_EQ(compiler.AddScript(DataFolder() / "sample.lcr"), lc::kNoErr) << compiler.Error();
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(compiler.Build(&bytes), lc::kNoErr);
    return bytes;
}

// Recomputes the checksum over everything from kResChecksumStart and stores it little-endian in
// bytes 12-15. Damage made before this call then gets past the checksum and has to be caught by
// the checks behind it.
void Reseal(std::vector<std::uint8_t>* bytes)
{
    const std::uint32_t crc =
        lc::ResCrc32(std::span<const std::uint8_t>(*bytes).subspan(lc::kResChecksumStart));
    lc::StoreLE32(bytes->data() + 12, crc);
}

// Reads everything a loaded module offers, so that a bad bound shows under the sanitizers.
void TouchEverything(HMODULE module, const std::vector<std::uint8_t>& bytes)
{
    // The bytes are parsed a second time here to list the entries, while the lookups below go
    // through the loaded module.
    lc::ResImage image;
    if (lc::ParseResImage(bytes, &image) != lc::kNoErr)
        return;
    char text[512];
    for (const lc::ResStringEntry& entry : image.strings)
        EXPECT_LT(ResLoadString(module, entry.group, entry.id, text, sizeof text), 512);
    for (const lc::ResDataEntry& entry : image.data) {
        const HRSRC found =
            (entry.flags & lc::kResDataNamed)
                ? FindResourceA(module,
                                std::string(reinterpret_cast<const char*>(bytes.data()) + entry.nameOffset,
                                            entry.nameLength)
                                    .c_str(),
                                entry.type)
                : FindResourceA(module, entry.id, entry.type);
        // A failure leaves only this function; the caller still frees the module.
        ASSERT_NE(found, kNullHandle);
        const HGLOBAL loaded = LoadResource(module, found);
        const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
        unsigned sum = 0;
        for (DWORD k = 0; k < SizeofResource(module, found); ++k)
            sum += data[k];
        // Puts the sum to use. The reads themselves are the test, since one out of bounds shows
        // under the sanitizers.
        EXPECT_GE(sum, 0u);
        EXPECT_EQ(FreeResource(loaded), 1);
    }
}

TEST(DamagedFile, TruncatedAtEveryLengthIsRefused)
{
    const std::vector<std::uint8_t> bytes = CompiledSample();
    ASSERT_GT(bytes.size(), 100u);
    // The process id keeps test runs going on at the same time from writing to each other's file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("lc-truncated-" + std::to_string(getpid()) + ".rsl");
    const std::size_t modules = ResGetModuleCount();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
        // Starts at a value other than kNullHandle, so the check below proves that a failed load
        // resets the handle.
        HMODULE module = 99;
        EXPECT_EQ(ResLoadModuleFile(path.c_str(), &module), lc::kErrResDamaged);
        EXPECT_EQ(module, kNullHandle);
    }
    EXPECT_EQ(ResGetModuleCount(), modules);
    std::filesystem::remove(path);
}

TEST(DamagedFile, AnyFlippedByteFailsTheChecksum)
{
    const std::vector<std::uint8_t> good = CompiledSample();
    for (std::size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> bytes = good;
        // XOR with a nonzero value changes the byte whatever it was, so no round tests an
        // undamaged file.
        bytes[at] ^= 0x5A;
        HMODULE module = kNullHandle;
        const lc::ErrCode err = ResLoadModuleMemory(bytes.data(), bytes.size(), &module);
        // Bytes 4-5 hold the version, which is judged before the checksum.
        EXPECT_TRUE(err == lc::kErrResDamaged || (err == lc::kErrResVersion && (at == 4 || at == 5)))
            << err;
    }
}

// The file is resealed after each flip, so the checks on offsets, lengths and counts must refuse
// it, not the checksum.
TEST(DamagedFile, FlippedTableOffsetsAreRefused)
{
    const std::vector<std::uint8_t> good = CompiledSample();
    lc::ResImage image;
    ASSERT_EQ(lc::ParseResImage(good, &image), lc::kNoErr);
    // Every offset and length field of both tables, with its high byte flipped.
    std::vector<std::size_t> fields;
    const std::size_t strings = image.header.stringTableOffset;
    const std::size_t data = image.header.dataTableOffset;
    for (std::size_t i = 0; i < image.strings.size(); ++i) {
        // A string entry takes 12 bytes and a data entry 20, so the second string's text offset
        // lies at strings + 16.
        fields.push_back(strings + i * 12 + 4);   // text offset
        fields.push_back(strings + i * 12 + 8);   // text length
    }
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        fields.push_back(data + i * 20 + 12);     // data offset
        fields.push_back(data + i * 20 + 16);     // data size
        if (image.data[i].flags & lc::kResDataNamed)
            fields.push_back(data + i * 20 + 8);  // name offset
    }
    fields.push_back(24);  // string table offset
    fields.push_back(32);  // data table offset
    fields.push_back(20);  // string count
    fields.push_back(28);  // data count
    for (const std::size_t field : fields) {
        SCOPED_TRACE(field);
        std::vector<std::uint8_t> bytes = good;
        // The fields are little-endian, so byte 3 is the highest: a length of 0x00000040 becomes
        // 0xFF000040, far beyond the file.
        bytes[field + 3] ^= 0xFF;
        Reseal(&bytes);
        HMODULE module = kNullHandle;
        EXPECT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &module), lc::kErrResDamaged);
        EXPECT_EQ(module, kNullHandle);
    }
}

TEST(DamagedFile, AnyResealedByteIsRefusedOrReadInBounds)
{
    const std::vector<std::uint8_t> good = CompiledSample();
    const std::size_t modules = ResGetModuleCount();
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " flip " << int{flip});
            std::vector<std::uint8_t> bytes = good;
            bytes[at] ^= flip;
            // Bytes 12-15 are the stored checksum itself. Resealing after a flip there would write
            // the right value back and undo the damage.
            if (at < 12 || at >= 16)
                Reseal(&bytes);
            HMODULE module = kNullHandle;
            if (ResLoadModuleMemory(bytes.data(), bytes.size(), &module) != lc::kNoErr)
                continue;
            TouchEverything(module, bytes);
            EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
        }
    }
    EXPECT_EQ(ResGetModuleCount(), modules);
    // Holds only if each LoadResource in TouchEverything was matched by its FreeResource.
    EXPECT_EQ(ResGetLoadedResourceCount(), 0u);
}

}  // namespace

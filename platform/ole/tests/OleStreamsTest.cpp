/*
 * Checks the bytes that presentations and packages are encoded to, and the rules by which such
 * bytes are taken back or refused. The tests encode a value in memory, parse the result whole, cut
 * short or with a field altered, and compare what comes out. A hand-built bitmap header feeds both
 * the presentation tests and a table of bitmaps that may or may not be drawn. The last test sends
 * such values through a storage in a scratch file, where writer and reader must agree on the
 * stream names.
 */
#include "platform/ole/OleStreams.h"

#include "platform/ole/tests/OleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A bottom-up DIB header of the given shape followed by `extra` bytes of colour table and rows.
std::vector<std::uint8_t> Dib(std::int32_t width, std::int32_t height, std::uint16_t bits,
                              std::size_t extra, std::uint32_t compression = 0)
{
    // Everything starts at zero, so header fields not set below read as zero, and so do the
    // colours and pixels.
    std::vector<std::uint8_t> dib(40 + extra, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    // A negative height is stored in two's complement, so -2 becomes FE FF FF FF, which is how a
    // DIB header marks a top-down image.
    put32(8, static_cast<std::uint32_t>(height));
    dib[12] = 1;
    // Only the low byte of the depth is written, which is enough for values up to 255.
    dib[14] = static_cast<std::uint8_t>(bits);
    put32(16, compression);
    return dib;
}

TEST(OleStreams, PresentationAndPackageRoundTrip)
{
    OlePresentation pres;
    pres.format = kOleFormatDib;
    pres.aspect = DVASPECT_ICON;
    pres.width = 1693;
    pres.height = 1693;
    pres.data = Dib(2, 2, 24, 16);
    const std::vector<std::uint8_t> image = EncodeOlePresentation(pres);
    OlePresentation back;
    ASSERT_EQ(ParseOlePresentation(image.data(), image.size(), &back), S_OK);
    EXPECT_EQ(back.format, pres.format);
    EXPECT_EQ(back.aspect, pres.aspect);
    EXPECT_EQ(back.width, 1693u);
    EXPECT_EQ(back.data, pres.data);

    OlePackage package{"logo.eps", "/usr/share/logo.eps", oletest::Pattern(5000, 3)};
    const std::vector<std::uint8_t> native = EncodeOlePackage(package);
    OlePackage unpacked;
    ASSERT_EQ(ParseOlePackage(native.data(), native.size(), &unpacked), S_OK);
    EXPECT_EQ(unpacked.label, package.label);
    EXPECT_EQ(unpacked.path, package.path);
    EXPECT_EQ(unpacked.bytes, package.bytes);
    // The stream's first word is the size of what follows.
    std::uint32_t nativeSize = 0;
    std::memcpy(&nativeSize, native.data(), 4);
    EXPECT_EQ(nativeSize, native.size() - 4);
}

// Every cut of a stream, and every length field pointing past the end, is refused whole.
TEST(OleStreams, TruncatedOrOverlongStreamsAreRefused)
{
    OlePresentation pres;
    pres.format = kOleFormatDib;
    pres.data = Dib(1, 1, 32, 4);
    const std::vector<std::uint8_t> image = EncodeOlePresentation(pres);
    const std::vector<std::uint8_t> native =
        EncodeOlePackage({"a", "/tmp/a", std::vector<std::uint8_t>(30, 7)});
    // The loop stops one byte short of the full length, because the whole stream is valid. The
    // first round passes no bytes at all.
    for (std::size_t cut = 0; cut < image.size(); ++cut) {
        OlePresentation out;
        // A marker the parser has to overwrite. Reading 0 afterwards shows that a refused parse
        // resets its result instead of leaving the old values in it.
        out.format = 99;
        EXPECT_EQ(ParseOlePresentation(image.data(), cut, &out), STG_E_DOCFILECORRUPT) << cut;
        EXPECT_EQ(out.format, 0u);
    }
    for (std::size_t cut = 0; cut < native.size(); ++cut) {
        OlePackage out;
        EXPECT_EQ(ParseOlePackage(native.data(), cut, &out), STG_E_DOCFILECORRUPT) << cut;
        EXPECT_TRUE(out.bytes.empty());
    }
    // Lengths past the end: the presentation's data size, the package's data size.
    std::vector<std::uint8_t> longData = image;
    // The real data is 44 bytes, 40 of header and 4 of pixel, so a size with both low bytes at
    // 0xFF reaches far past the end.
    longData[36] = 0xFF;
    longData[37] = 0xFF;
    OlePresentation out;
    EXPECT_EQ(ParseOlePresentation(longData.data(), longData.size(), &out), STG_E_DOCFILECORRUPT);
    std::vector<std::uint8_t> longPackage = native;
    // The 30 data bytes end the stream and their four-byte size stands just before them, so its
    // top byte is 31 from the end. The size grows from 0x1E to 0x7F00001E.
    longPackage[longPackage.size() - 31] = 0x7F;   // top byte of the data size
    OlePackage pkg;
    EXPECT_EQ(ParseOlePackage(longPackage.data(), longPackage.size(), &pkg), STG_E_DOCFILECORRUPT);
    // A named clipboard format or a target device block is not ours to draw.
    std::vector<std::uint8_t> named = image;
    named[0] = 5;
    EXPECT_EQ(ParseOlePresentation(named.data(), named.size(), &out), STG_E_DOCFILECORRUPT);
}

TEST(OleStreams, DrawableDibsAreCheckedAgainstTheirBytes)
{
    struct Case {
        std::vector<std::uint8_t> dib;
        bool drawable;
    };
    // Rows are padded to four bytes: two pixels of 24 bits take 6 bytes, stored as 8. Palettes
    // take four bytes a colour, so one row of 8 bits needs 1024 + 4. Most refused cases carry
    // bytes enough for their shape, so that only the named property can refuse them. For 65536 by
    // 65536 at 32 bits the size is 2^34, which is 0 in 32 bits and would seem to fit.
    const Case cases[] = {
        {Dib(2, 2, 24, 16), true},            // two rows of 8 bytes
        {Dib(2, 2, 24, 15), false},           // a byte short
        {Dib(2, -2, 32, 16), true},           // top-down
        {Dib(8, 1, 1, 8 + 4), true},          // two colours and one row
        {Dib(8, 1, 1, 8 + 3), false},
        {Dib(1, 1, 8, 1024 + 4), true},
        {Dib(1, 1, 16, 64), false},           // 16 bits is not read
        {Dib(1, 1, 24, 64, 1), false},        // compressed
        {Dib(0, 1, 24, 64), false},
        {Dib(5000, 1, 24, 20000), false},     // wider than we draw
        {Dib(-3, 1, 24, 64), false},
        {Dib(65536, 65536, 32, 64), false},   // sizes that would overflow 32 bits
        {std::vector<std::uint8_t>(39, 0), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsDrawableDib(cases[i].dib.data(), cases[i].dib.size()), cases[i].drawable) << i;
}

TEST(OleStreams, StreamsLiveInTheObjectsStorage)
{
    oletest::ScratchDir dir;
    HSTORAGE root = 0;
    ASSERT_EQ(StgCreateDocfile(dir.File("o.cfb").c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root),
              S_OK);
    OlePresentation pres;
    pres.format = kOleFormatDib;
    pres.data = Dib(1, 1, 32, 4);
    ASSERT_EQ(WriteOlePresentation(root, pres), S_OK);
    ASSERT_EQ(WriteOlePackage(root, {"x", "/x", {1, 2, 3}}), S_OK);
    ASSERT_EQ(WriteOlePackage(root, {"y", "/y", {4}}), S_OK) << "a second write replaces";
    OlePresentation back;
    ASSERT_EQ(ReadOlePresentation(root, &back), S_OK);
    EXPECT_EQ(back.data, pres.data);
    OlePackage package;
    ASSERT_EQ(ReadOlePackage(root, &package), S_OK);
    EXPECT_EQ(package.label, "y");
    EXPECT_EQ(package.bytes, (std::vector<std::uint8_t>{4}));
    // Puts three bytes where the presentation was, to show that reading from a storage applies the
    // same checks as parsing from memory.
    ASSERT_EQ(WriteWholeStream(root, kOlePresStreamName, {1, 2, 3}), S_OK);
    EXPECT_EQ(ReadOlePresentation(root, &back), STG_E_DOCFILECORRUPT);
    ASSERT_EQ(StorageRelease(root), S_OK);
}

}  // namespace

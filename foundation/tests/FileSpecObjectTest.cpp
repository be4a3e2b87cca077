// The file-record object: the record it makes from a path, its copies, how they compare, and a
// construction that fails.
#include "foundation/FileSpecObject.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace lc {
namespace {

constexpr std::uint32_t kPublication = VMMakeFileType("G65");
constexpr std::uint32_t kTemplate = VMMakeFileType("T65");

struct MadeCase {
    std::string path;
    std::uint32_t type;
    const char* what;
};

TEST(FileSpecObject, CopiesTheSpecTheMemoryLibraryMakes)
{
    const MadeCase cases[] = {
        {"/home/me/spring.g65", kPublication, "a publication"},
        {"relative/form.t65", kTemplate, "a template, relative path kept as given"},
        {"", kPublication, "no file named yet"},
        {"/자료/보고서.g65", kPublication, "UTF-8 path"},
        {"/" + std::string(258, 'a'), kPublication, "259 bytes, the longest path"},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        FileSpecObject object(c.path.c_str(), c.type);
        ASSERT_TRUE(object.IsConstructed());
        _FILESPEC made;
        // The two records start with different patterns, 0x5A and 0xA5. A byte that either call
        // failed to write would therefore differ and make the memcmp below fail.
        std::memset(&made, 0x5A, sizeof made);
        ASSERT_EQ(VMMakeFileSpec(&made, c.path.c_str(), c.type), kNoErr);
        _FILESPEC copy;
        std::memset(&copy, 0xA5, sizeof copy);
        ASSERT_EQ(object.CopySpec(&copy), kNoErr);
        EXPECT_EQ(std::memcmp(&copy, &made, sizeof copy), 0);   // all 292 bytes
        EXPECT_EQ(copy.mark, 0);
        EXPECT_EQ(copy.flags, 0);
        // The type code is read as little-endian bytes, so the check does not depend on the
        // machine's byte order.
        EXPECT_EQ(LoadLE32(copy.fileType), c.type);
        // The conversion stops at the first zero byte, so the 259-byte case also shows that the
        // longest path is still terminated.
        EXPECT_EQ(std::string(copy.path), c.path);
        EXPECT_EQ(copy.storage, 0u);
        EXPECT_EQ(copy.stream, 0u);
        EXPECT_EQ(copy.pool, 0u);
    }
}

TEST(FileSpecObject, CopiesAreEqualAndIndependent)
{
    FileSpecObject object("/tmp/nowhere/spring.g65", kPublication);
    ASSERT_TRUE(object.IsConstructed());
    _FILESPEC first{};
    _FILESPEC second{};
    ASSERT_EQ(object.CopySpec(&first), kNoErr);
    ASSERT_EQ(object.CopySpec(&second), kNoErr);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    // A change to one copy reaches neither the object nor the other copy.
    first.path[0] = 'X';
    first.mark = kFileSpecMark;
    // Taken after the first copy was altered. It has to match the untouched second copy, which
    // shows that the object's own record did not change.
    _FILESPEC third{};
    ASSERT_EQ(object.CopySpec(&third), kNoErr);
    EXPECT_EQ(std::memcmp(&second, &third, sizeof second), 0);
}

struct SameCase {
    const char* a;
    const char* b;
    std::int16_t same;
    const char* what;
};

TEST(FileSpecObject, CopiesCompareByTheFilesTheyName)
{
    // Equal text is neither required nor enough: a path through x/.. matches the direct one, while
    // two empty paths answer 0 because neither names a file.
    const SameCase cases[] = {
        {"/tmp/nowhere/a.g65", "/tmp/nowhere/a.g65", 1, "the same path"},
        {"/tmp/nowhere/a.g65", "/tmp/nowhere/x/../a.g65", 1, "the same file by another path"},
        {"/tmp/nowhere/a.g65", "/tmp/nowhere/b.g65", 0, "another file"},
        {"/tmp/nowhere/a.g65", "/tmp/nowhere/A.g65", 0, "names keep their case"},
        {"", "", 0, "no file named"},
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.what);
        FileSpecObject a(c.a, kPublication);
        FileSpecObject b(c.b, kTemplate);   // the type code plays no part
        _FILESPEC specA{};
        _FILESPEC specB{};
        ASSERT_EQ(a.CopySpec(&specA), kNoErr);
        ASSERT_EQ(b.CopySpec(&specB), kNoErr);
        // Asked in both orders, since the answer must not depend on which record comes first.
        EXPECT_EQ(VMSameFile(&specA, &specB), c.same);
        EXPECT_EQ(VMSameFile(&specB, &specA), c.same);
    }
}

TEST(FileSpecObject, ABadPathFailsTheConstructionAndNothingIsCopied)
{
    // One byte more than the longest path accepted in the first test.
    const std::string tooLong = "/" + std::string(259, 'a');   // 260 bytes
    // The cast gives both list elements the type const char*; with a bare nullptr the list would
    // have no single element type and the loop would not compile.
    for (const char* path : {static_cast<const char*>(nullptr), tooLong.c_str()}) {
        SCOPED_TRACE(path ? "260 bytes" : "null");
        FileSpecObject object(path, kPublication);
        EXPECT_FALSE(object.IsConstructed());
        EXPECT_FALSE(toolbox::IsObjectConstructed(&object));
        EXPECT_EQ(object.ConstructionError(), kErrSpecBadPath);
        _FILESPEC out;
        // The pattern must survive: a refused CopySpec leaves the caller's record as it was.
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(object.CopySpec(&out), kErrRefused);
        // ASSERT stops at the first changed byte, where EXPECT could report every one of them.
        for (std::size_t i = 0; i < sizeof out; ++i)
            ASSERT_EQ(reinterpret_cast<const unsigned char*>(&out)[i], 0x5A) << "byte " << i;
    }
    // A properly constructed object, so that the refusal can only come from the null destination.
    FileSpecObject good("/a.g65", kPublication);
    EXPECT_EQ(good.CopySpec(nullptr), kErrRefused);
}

TEST(FileSpecObject, NewAnswersNullWhenMemoryIsShort)
{
    // The armed fault strikes the allocation made by the next new-expression. It is disarmed
    // before the results are checked, so that it cannot reach a later allocation.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    // For this class new answers null instead of throwing, and IsObjectConstructed accepts that
    // null, so one test covers both a failed allocation and a failed construction.
    FileSpecObject* object = new FileSpecObject("/a.g65", kPublication);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(toolbox::IsObjectConstructed(object));

    // The same arguments succeed once the fault is gone, which ties the null above to memory
    // alone.
    object = new FileSpecObject("/a.g65", kPublication);
    ASSERT_TRUE(toolbox::IsObjectConstructed(object));
    _FILESPEC spec{};
    EXPECT_EQ(object->CopySpec(&spec), kNoErr);
    EXPECT_STREQ(spec.path, "/a.g65");
    delete object;
}

}  // namespace
}  // namespace lc

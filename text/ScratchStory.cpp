#include "text/ScratchStory.h"

#include "text/RunLists.h"
#include "text/StoryEdit.h"

#include "platform/store/Store.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The publication's state record: the live copy when it is the current publication, else the
// stored one (element 0 of the store's root list).
lc::ErrCode ReadPubDefaults(const PUBCONTEXT& ctx, DEFAULTSREC* out)
{
    if (ctx.store != 0 && ctx.store == CurrentPub().store) {
        *out = CurrentPub().settings;
        return lc::kNoErr;
    }
    HSTORELIST root = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, FSRootListId(ctx.store), 0, &root);
        err != lc::kNoErr)
        return err;
    const std::uint32_t size = FSGetListElementSize(root);
    lc::ErrCode err = lc::kNoErr;
    if (FSGetListElementCount(root) < 1 ||
        size < offsetof(DEFAULTSREC, tabSpec) + sizeof(DEFAULTSREC::tabSpec))
        err = lc::Fail(kErrStoreDamaged);
    std::vector<std::uint8_t> bytes(size);
    if (err == lc::kNoErr)
        err = FSReadBytes(root, 0, 1, bytes.data());
    lc::IgnoreCode(FSCloseList(root), "opened read-only");
    if (err != lc::kNoErr)
        return err;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, bytes.data(), std::min<std::size_t>(size, sizeof *out));
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode ApplyPubDefaultSpecs(StoryStorage* storage)
{
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    DEFAULTSREC defaults;
    if (lc::ErrCode err = ReadPubDefaults(storage->context, &defaults); err != lc::kNoErr)
        return err;
    struct Target {
        int slot;
        const std::uint8_t* spec;
        std::size_t size;
    };
    const Target targets[] = {
        {kSlotTypeSpecs, defaults.typeSpec, sizeof defaults.typeSpec},
        {kSlotParaSpecs, defaults.paraSpec, sizeof defaults.paraSpec},
        {kSlotTabSpecs, defaults.tabSpec, sizeof defaults.tabSpec},
    };
    for (const Target& t : targets) {
        const HSTORELIST list = storage->lists[t.slot];
        if (!list || FSGetListElementCount(list) < 1)
            return lc::Fail(kErrStoreDamaged);
        // A run of the plain record set is shorter than the record of the state record.
        const std::size_t size = std::min<std::size_t>(FSGetListElementSize(list), t.size);
        std::uint8_t* run = FSLockElement(list, 0, 0);
        if (!run) {
            const lc::ErrCode err = FSIterStatus(list);
            return err != lc::kNoErr ? err : lc::Fail(kErrStoreDamaged);
        }
        std::memcpy(run + 2, t.spec + 2, size - 2);   // the run keeps its length
        FSSetListChanged(list);
        const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
        lc::IgnoreCode(FSReleaseElement(list), "written");
        if (err != lc::kNoErr)
            return err;
        *CacheOfSlot(storage, t.slot) = RunCache{};
    }
    return lc::kNoErr;
}

lc::ErrCode ScratchStory::Create(const PUBCONTEXT* ctx, std::int32_t storyId, bool keepLinks,
                                 std::unique_ptr<ScratchStory>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->reset();
    if (!ctx)
        return lc::Fail(kErrScratchCreate);
    std::unique_ptr<ScratchStory> scratch(new ScratchStory);
    scratch->m_ctx = *ctx;
    scratch->m_keepLinks = keepLinks;
    lc::ErrCode err = lc::kNoErr;
    if (storyId == -1) {
        err = CreateStory(ctx, &scratch->m_storage);
        if (err == lc::kNoErr)
            err = ApplyPubDefaultSpecs(scratch->m_storage);
        if (err != lc::kNoErr) {
            if (scratch->m_storage) {
                const std::int32_t made = scratch->m_storage->storyId;
                lc::IgnoreCode(CloseStoryStorage(scratch->m_storage), "not handed out");
                scratch->m_storage = nullptr;
                lc::IgnoreCode(DeleteStory(ctx, made), "not handed out");
            }
            scratch->m_error = kErrScratchDefaults;
        }
    } else {
        err = OpenStoryStorage(ctx, storyId, 1, &scratch->m_storage);
        if (err != lc::kNoErr)
            scratch->m_error = err;
    }
    if (err != lc::kNoErr)
        return lc::Fail(kErrScratchCreate);
    scratch->m_storyId = scratch->m_storage->storyId;
    *out = std::move(scratch);
    return lc::kNoErr;
}

ScratchStory::~ScratchStory()
{
    if (!m_storage)
        return;
    // Kept-for-editor and bit 8 go; the plain flag of a plain story is its kind and stays.
    auto flags = static_cast<std::uint16_t>(m_storage->flags);
    flags = static_cast<std::uint16_t>(flags & ~(kStoryKeptForEditor | kStoryPlain));
    if (m_storage->plain)
        flags = static_cast<std::uint16_t>(flags | kStoryPlain);
    m_storage->flags = static_cast<std::int16_t>(flags);
    lc::IgnoreCode(CloseStoryStorage(m_storage), "released");
}

lc::ErrCode ScratchStory::Keep(lc::ErrCode err, lc::ErrCode code)
{
    if (err == lc::kNoErr)
        return lc::kNoErr;
    if (m_error == lc::kNoErr)
        m_error = code;
    return lc::Fail(code);
}

std::uint32_t ScratchStory::Length() const
{
    return m_error != lc::kNoErr ? 0 : StoryCharCount(m_storage);
}

lc::ErrCode ScratchStory::Clear()
{
    if (m_error != lc::kNoErr)
        return m_error;
    return Keep(DeleteStoryText(m_storage, 0, StoryCharCount(m_storage)), kErrScratchClear);
}

lc::ErrCode ScratchStory::CopyIn(StoryStorage* source, std::int32_t first, std::int32_t last,
                                 bool atEnd)
{
    if (m_error != lc::kNoErr)
        return m_error;
    if (!source || first < 0 || last < first)
        return Keep(lc::kErrRefused, kErrScratchCopyIn);
    // FIXME: a selection that ends on a link's end marker is widened over it (else over the
    // character before its start), and unless links are kept the hyperlinks of the range are
    // saved for the paste, once the text hyperlinks have their marker tests and link store.
    return Keep(CopyStoryText(source, m_storage, first, last - first, atEnd ? -2 : 0),
                kErrScratchCopyIn);
}

lc::ErrCode ScratchStory::CopyOut(StoryStorage* target, std::int32_t position, std::int32_t* end,
                                  std::int32_t* removed, bool paragraphs, bool compose)
{
    if (removed)
        *removed = 0;
    if (end)
        *end = position;
    if (m_error != lc::kNoErr)
        return m_error;
    if (!target)
        return Keep(lc::kErrRefused, kErrScratchCopyOut);
    // FIXME: the marker characters that start or anchor links are taken out of the scratch
    // text first (and counted in *removed), and the saved links pasted after the copy, once
    // the text hyperlinks have their marker tests and link store.
    const std::int32_t at =
        position == -2 ? static_cast<std::int32_t>(StoryCharCount(target)) : position;
    const auto length = static_cast<std::int32_t>(StoryCharCount(m_storage));
    lc::ErrCode err = CopyStoryText(m_storage, target, 0, length, at);
    // FIXME: with `paragraphs` the paragraph formats at the position are first extended over
    // the new text, once the paragraph-format code (SetParaSpecsOverRange) is built.
    if (err == lc::kNoErr && paragraphs)
        err = MergeRunsAroundRange(target, at, length);
    if (err == lc::kNoErr && compose && length > 0)
        err = GrowRunsForInsert(target, at, static_cast<std::uint32_t>(length));
    if (err == lc::kNoErr && end)
        *end = at + length;
    return Keep(err, kErrScratchCopyOut);
}

lc::ErrCode ScratchStory::Reopen()
{
    if (m_error != lc::kNoErr)
        return m_error;
    lc::ErrCode err = CloseStoryStorage(m_storage);
    m_storage = nullptr;
    if (err == lc::kNoErr)
        err = OpenStoryStorage(&m_ctx, m_storyId, 1, &m_storage);
    return Keep(err, kErrScratchReopen);
}

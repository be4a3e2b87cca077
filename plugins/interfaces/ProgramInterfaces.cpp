/*
 * Serves Additions' PostScript output, the product texts, the online preferences and the colour
 * data through small objects that destroy themselves on Release(1). While a print job dispatches a
 * section, its event number and channel stand in one shared section record. An output object keeps
 * no channel of its own: each write looks at that record, refuses events its slot does not allow
 * and passes the bytes on. Resource names gather in a second shared list that the job reads back.
 * Product texts are loaded into the object, which hands out pointers into its own buffer.
 */
#include "plugins/interfaces/ProgramInterfaces.h"

#include "plugins/commands/HandlerFrame.h"

#include "foundation/ResourceStrings.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/GlobalMemory.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

namespace {

// The section a print job is dispatching now, and where its output goes.
struct Section {
    std::int32_t event = 0;
    // Null while no section is being sent, which is what makes the event tests fail outside a job.
    PostScriptChannel* channel = nullptr;
};
Section& CurrentSection()
{
    static Section section;
    return section;
}

// Both ends count. A null channel answers false, so a slot that passes this test may use the
// channel without testing it again.
bool InEvents(std::int32_t first, std::int32_t last)
{
    const Section& s = CurrentSection();
    return s.channel && s.event >= first && s.event <= last;
}

bool InWriteEvents()
{
    const Section& s = CurrentSection();
    if (!s.channel)
        return false;
    // The set has gaps: 108, 111, 112, 115 and 116 are refused although they lie between its ends.
    for (const std::int32_t event : {106, 107, 109, 110, 113, 114, 117, 118})
        if (s.event == event)
            return true;
    return false;
}

std::vector<std::string>& ResourceNames()
{
    static std::vector<std::string> names;
    return names;
}
// Index of the next name to read. Once it equals the list's size, AddPostScriptResourceName takes
// the round as finished.
std::size_t& ResourceReadAt()
{
    static std::size_t at = 0;
    return at;
}

// The whole of a file named by path: its bytes, or 7223 when it cannot be read.
lc::ErrCode ReadWholeFile(const char* path, std::string* bytes)
{
    if (!path || !*path)
        return kErrOutOfRange;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kErrOutOfRange;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file is no failure: bytes is then empty.
    return in.bad() ? kErrOutOfRange : lc::kNoErr;
}

class PostScriptOutput final : public PostScriptOutputIface {
public:
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    std::int32_t GetFreePrinterMemory(std::int32_t* out) override
    {
        const Section& s = CurrentSection();
        const std::int32_t free = s.channel ? s.channel->FreePrinterMemory() : 0;
        if (out)
            *out = free;
        return free;
    }
    lc::ErrCode WriteBracketed(const char* data, std::int32_t length) override
    {
        // 106 and 118 are refused here although Write takes them, while 108 passes here and fails
        // there.
        if (!InEvents(107, 117))
            return kErrPsOutsideSections;
        return Bracketed(data, length);
    }
    lc::ErrCode SendFileBracketed(const char* path) override
    {
        if (!InEvents(107, 117))
            return kErrPsOutsideSections;
        std::string bytes;
        // The file is read whole before a save level is opened, so one that cannot be read leaves
        // nothing in the job and does not set m_failed.
        if (lc::ErrCode err = ReadWholeFile(path, &bytes); err != lc::kNoErr)
            return err;
        return Bracketed(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    lc::ErrCode WriteResource(std::int32_t bytesNeeded, const char* data, std::int32_t length,
                              const char* name) override
    {
        if (!InEvents(104, 105))
            return kErrPsOutsideResources;
        if (length < 0 || (length > 0 && !data))
            return kErrBadValue;
        PostScriptChannel* channel = CurrentSection().channel;
        // With -1 and 300000 bytes free, 256000 are reserved; with 200000 free the call ends in
        // 7256 before anything is reserved or sent.
        const std::int32_t needed = bytesNeeded == -1 ? kPsDefaultResourceBytes : bytesNeeded;
        const std::int32_t free = channel->FreePrinterMemory();
        if (free < needed)
            return kErrPsPrinterMemory;
        channel->ReservePrinterMemory(std::min(needed, free));
        const lc::ErrCode err = channel->WriteRaw(data, static_cast<std::size_t>(length));
        // Only a resource that is in the job is named among the job's resources.
        if (err == lc::kNoErr && name)
            AddPostScriptResourceName(name);
        return err;
    }
    lc::ErrCode Write(const char* data, std::int32_t length) override
    {
        if (!InWriteEvents())
            return kErrPsOutsideWrites;
        return Raw(data, length);
    }
    lc::ErrCode SendFile(const char* path) override
    {
        if (!InWriteEvents())
            return kErrPsOutsideWrites;
        std::string bytes;
        if (lc::ErrCode err = ReadWholeFile(path, &bytes); err != lc::kNoErr)
            return err;
        return Raw(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    lc::ErrCode WriteComments(const char* data, std::int32_t length) override
    {
        if (!InEvents(103, 118))
            return kErrPsOutsideSections;
        if (length < 0 || (length > 0 && !data))
            return kErrBadValue;
        // Each call is judged alone: a comment split over two calls is refused when the second
        // piece goes on with plain text, since the test starts afresh outside a comment.
        if (m_checkComments && !PostScriptLinesAreComments(data, static_cast<std::size_t>(length)))
            return kErrPsNotComment;
        return Raw(data, length);
    }
    void SetCommentCheck(std::int32_t on) override { m_checkComments = on != 0; }

private:
    // Uses the channel untested, so a caller must have passed an event test first.
    static lc::ErrCode Raw(const char* data, std::int32_t length)
    {
        // Null data is accepted with length 0. A negative length must be caught before the cast,
        // which would make it a huge size.
        if (length < 0 || (length > 0 && !data))
            return kErrBadValue;
        return CurrentSection().channel->WriteRaw(data, static_cast<std::size_t>(length));
    }
    // The data inside a save level of its own (marked 777), room made for it first.
    lc::ErrCode Bracketed(const char* data, std::int32_t length)
    {
        // A failure to open, write or close sticks: later bracketed writes of this object answer
        // the same code and send nothing. A refused event or a bad length is not kept.
        if (m_failed != lc::kNoErr)
            return m_failed;
        if (length < 0 || (length > 0 && !data))
            return kErrBadValue;
        PostScriptChannel* channel = CurrentSection().channel;
        lc::ErrCode err = channel->OpenSaveLevel(length, kSaveMark);
        if (err == lc::kNoErr)
            err = channel->WriteRaw(data, static_cast<std::size_t>(length));
        // The level is closed even when the write failed, and the earlier error wins over one from
        // closing.
        if (lc::ErrCode closed = channel->CloseSaveLevel(kSaveMark); err == lc::kNoErr)
            err = closed;
        m_failed = err;
        return err;
    }

    static constexpr std::int16_t kSaveMark = 777;
    bool m_checkComments = true;
    lc::ErrCode m_failed = lc::kNoErr;
};

class ProductInfo final : public ProductInfoIface {
public:
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    const char* FirstText() override { return Text(0); }
    const char* SecondText() override { return Text(1); }
    const char* ThirdText() override { return Text(2); }
    void GetVersion(std::int32_t* major, std::int32_t* minor) override
    {
        if (major)
            *major = kProductVersionMajor;
        if (minor)
            *minor = kProductVersionMinor;
    }

    lc::ErrCode LoadTexts()
    {
        constexpr std::uint16_t kType = 301;
        constexpr std::uint16_t kId = 118;
        std::uint32_t handle = 0;
        const void* data = nullptr;
        if (lc::LoadResData(kType, kId, &handle, &data) != lc::kNoErr)
            return lc::kErrRefused;
        // The texts are copied before the resource is freed, so the pointers handed out depend on
        // m_texts alone.
        m_texts = ProductTextsOf(static_cast<const char*>(data), lc::GetResDataSize(kType, kId));
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        std::size_t at = 0;
        // Offsets are taken after the doubling, since an added '&' moves the texts behind it. A
        // block of "ab" and one zero becomes "ab" and two zeros: the starts are 0 and 3, the third
        // stays -1 and ThirdText answers null.
        for (std::size_t i = 0; i < 3 && at < m_texts.size(); ++i) {
            m_starts[i] = static_cast<std::int32_t>(at);
            at += strnlen(m_texts.data() + at, m_texts.size() - at) + 1;
        }
        return lc::kNoErr;
    }

private:
    const char* Text(std::size_t i) const
    {
        return m_starts[i] < 0 ? nullptr : m_texts.data() + m_starts[i];
    }

    std::vector<char> m_texts;
    std::int32_t m_starts[3] = {-1, -1, -1};
};

WebPrefsAccess& Access()
{
    static WebPrefsAccess access;
    return access;
}

class WebPrefs final : public WebPrefsIface {
public:
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    std::int32_t Get(WebPrefsRecord* out) override
    {
        if (!out)
            return 0;
        // Cleared before the settings are asked, so without a getter the caller finds zeros, not
        // old contents, beside the answer 0.
        std::memset(out, 0, sizeof *out);
        return Access().get && Access().get(out) ? 1 : 0;
    }
    std::int32_t Set(const WebPrefsRecord* in) override
    {
        return in && Access().set && Access().set(in) ? 1 : 0;
    }
};

class ColorData final : public ColorDataIface {
public:
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    // FIXME(colour engine): the publication's colour engine and its data are not built; the
    // call answers as an engine that cannot give its data.
    lc::ErrCode GetColorData(std::uint32_t* block, std::int16_t* first,
                             std::int16_t* second) override
    {
        if (block)
            *block = 0;
        if (first)
            *first = 0;
        if (second)
            *second = 0;
        return kErrNoColorEngine;
    }
    void FreeColorData(std::uint32_t block) override
    {
        // 0 is the block GetColorData gives, so handing that back frees nothing.
        if (block != 0)
            GlobalFree(block);
    }
};

}  // namespace

std::int32_t SendPostScriptJobSection(std::int32_t event, void* data, PostScriptChannel* channel)
{
    // Lives until the dispatch has answered, so the Additions called meanwhile find this channel.
    PostScriptSectionScope section(event, channel);
    return LCSetupAndDispatchEvent(event, data);
}

// The outer section is saved in the initialiser list, before the body overwrites the record.
// Scopes must end in the reverse order of their making, as local objects do, or the wrong section
// is put back.
PostScriptSectionScope::PostScriptSectionScope(std::int32_t event, PostScriptChannel* channel)
    : m_event(CurrentSection().event), m_channel(CurrentSection().channel)
{
    CurrentSection() = Section{event, channel};
}

PostScriptSectionScope::~PostScriptSectionScope()
{
    // For the outermost scope this restores event 0 and a null channel, which shuts the write
    // slots again.
    CurrentSection() = Section{m_event, m_channel};
}

// Either '\r' or '\n' ends a line, so a CR LF pair merely adds a blank one. "%a show" passes,
// "\t%a\r\nshow" fails at the 's', and empty data passes.
bool PostScriptLinesAreComments(const char* data, std::size_t length)
{
    bool inComment = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r')
            inComment = false;
        else if (inComment || c == ' ' || c == '\t')
            continue;
        else if (c == '%')
            inComment = true;
        else
            return false;
    }
    return true;
}

void AddPostScriptResourceName(const char* name)
{
    // A name added after all were read starts a new list: with A and B both read, adding C forgets
    // them and the next read gives C. Unread names are kept.
    if (ResourceReadAt() > 0 && ResourceReadAt() >= ResourceNames().size())
        FreePostScriptResourceNames();
    ResourceNames().emplace_back(name);
}

const char* NextPostScriptResourceName()
{
    if (ResourceReadAt() >= ResourceNames().size()) {
        FreePostScriptResourceNames();
        return nullptr;
    }
    // The pointer reaches into the list, so it holds only until a name is added or the list is
    // forgotten.
    return ResourceNames()[ResourceReadAt()++].c_str();
}

void FreePostScriptResourceNames()
{
    ResourceNames().clear();
    ResourceReadAt() = 0;
}

std::vector<char> ProductTextsOf(const char* block, std::size_t size)
{
    std::vector<char> texts(block, block + size);
    // One byte more than the block, so at most one '&' is doubled, and only when the block ends in
    // a zero. "A&B&C" with its zero is 6 bytes: the first '&' makes 7, the second no longer fits,
    // and the result is "A&&B&C" and its zero.
    const std::size_t capacity = size + 1;
    std::size_t at = 0;
    for (int text = 0; text < 3 && at < texts.size(); ++text) {
        for (; at < texts.size() && texts[at] != '\0'; ++at) {
            // Doubled only while the texts and a closing zero still fit the buffer.
            const std::size_t closing = texts.back() == '\0' ? 0 : 1;
            if (texts[at] == '&' && texts.size() + 1 + closing <= capacity) {
                texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), '&');
                // Moves onto the original '&', now behind the added one, so that the loop does not
                // meet it again.
                ++at;
            }
        }
        ++at;
    }
    // This never cuts anything off, as the insertions stop at capacity; a block without a closing
    // zero gets one here.
    texts.resize(capacity, '\0');
    texts.back() = '\0';
    return texts;
}

void SetWebPrefsAccess(WebPrefsAccess access) { Access() = access; }

PostScriptOutputIface* MakePostScriptOutputInterface()
{
    return new (std::nothrow) PostScriptOutput;
}

WebPrefsIface* MakeWebPrefsInterface() { return new (std::nothrow) WebPrefs; }

ColorDataIface* MakeColorDataInterface() { return new (std::nothrow) ColorData; }

lc::ErrCode MakeProductInfoInterface(ProductInfoIface** out)
{
    auto* info = new (std::nothrow) ProductInfo;
    *out = info;
    if (!info)
        return kErrCmdNoMemory;
    // After a failed load the caller still owns the object and must release it; its texts are
    // null, but GetVersion works.
    return info->LoadTexts();
}

lc::ErrCode BuildProductInfoText(char* buffer, std::size_t* length)
{
    if (!buffer || !length)
        return lc::kErrRefused;
    // *length comes in as the buffer's size and goes out as the bytes written, so it is read
    // before it is zeroed.
    const std::size_t room = *length;
    std::memset(buffer, 0, room);
    *length = 0;
    ProductInfo info;
    if (info.LoadTexts() != lc::kNoErr)
        return lc::kErrRefused;
    std::string text;
    for (const char* line : {info.FirstText(), info.SecondText(), info.ThirdText()}) {
        if (line)
            text += line;
        text += '\n';
    }
    // A text that fills the buffer exactly is accepted and has no zero behind it, so callers must
    // go by *length. "A", "B" and a missing third text make "A\nB\n\n", 5 bytes.
    if (text.size() > room)
        return lc::kErrRefused;
    std::memcpy(buffer, text.data(), text.size());
    *length = text.size();
    return lc::kNoErr;
}

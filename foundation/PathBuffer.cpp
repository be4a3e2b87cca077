// The path helpers. The file queries read the path's bytes; the display queries turn the path
// into the system code page first, because that is what the window's text calls measure and
// draw, and then cut it only at character starts of that code page.
#include "foundation/PathBuffer.h"

#include "platform/base/CodePage.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/Files.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace lc {
namespace {

constexpr std::string_view kEllipsis = "...";

// ---- Characters -----------------------------------------------------------------------------

// How text is split into characters: UTF-8 sequences, or the single and double-byte
// characters of a code page by its lead bytes.
enum class Encoding { Utf8, CodePage };

std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The length of the character that starts at `at` (at < text.size()); never past the end,
// so a lead byte without its trail counts alone.
std::size_t CharLength(std::string_view text, std::size_t at, Encoding encoding)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (encoding == Encoding::Utf8)
        length = Utf8SequenceLength(lead);
    else if (lead >= 0x80 && IsDBCSLeadByte(lead))
        length = 2;
    return std::min(length, text.size() - at);
}

// The start of the character that holds byte `at` (at <= text.size()): the largest character
// start not after `at`. Double-byte text can only be read from its start.
std::size_t CharStartAtOrBefore(std::string_view text, std::size_t at, Encoding encoding)
{
    std::size_t start = 0;
    while (start < at) {
        const std::size_t next = start + CharLength(text, start, encoding);
        if (next > at)
            break;
        start = next;
    }
    return start;
}

// The start of the character before the one that starts at `at` (0 < at).
std::size_t PreviousCharStart(std::string_view text, std::size_t at, Encoding encoding)
{
    return CharStartAtOrBefore(text, at - 1, encoding);
}

// The first `byte` at or after `from` that starts a character; npos when there is none.
std::size_t FindChar(std::string_view text, char byte, std::size_t from, Encoding encoding)
{
    for (std::size_t at = CharStartAtOrBefore(text, from, encoding); at < text.size();
         at += CharLength(text, at, encoding))
        if (at >= from && text[at] == byte)
            return at;
    return std::string_view::npos;
}

// ---- Path parts -----------------------------------------------------------------------------
// '/' and '.' are ASCII, which no code page the program runs in uses as the second byte of a
// double-byte character, so the separators are found by their bytes.

// Where the last name of the path starts.
std::size_t LastNameStart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Where the extension of the last name starts (its dot), or path.size() when it has none. A
// dot that starts the name belongs to the name, as Linux names hidden files.
std::size_t ExtensionStart(std::string_view path)
{
    const std::size_t name = LastNameStart(path);
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= name)
        return path.size();
    if (path.substr(name) == "..")
        return path.size();
    return dot;
}

// ---- The file-type table --------------------------------------------------------------------

struct FileTypeEntry {
    char code[4];
    const char* description;   // UTF-8
};

// The file types the program opens and saves: this release's publications and templates and
// those of the earlier releases it converts. A file's type code is its extension in capitals.
constexpr FileTypeEntry kFileTypes[] = {
    {"G65", "Leafcraft 6.5 출판물"},
    {"T65", "Leafcraft 6.5 서식 파일"},
    {"LC6", "Leafcraft 6.0 출판물"},
    {"GT6", "Leafcraft 6.0 서식 파일"},
    {"LC5", "Leafcraft 5.0 출판물"},
    {"GT5", "Leafcraft 5.0 서식 파일"},
    {"LC4", "Leafcraft 4.x 출판물"},
    {"GT4", "Leafcraft 4.x 서식 파일"},
};

// The entry of an extension without its dot, compared in ASCII capitals; null when none.
const FileTypeEntry* FindFileType(std::string_view extension)
{
    if (extension.size() != 3)
        return nullptr;
    char code[4] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto c = static_cast<unsigned char>(extension[i]);
        if (c >= 0x80)
            return nullptr;
        code[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (const FileTypeEntry& entry : kFileTypes)
        if (std::memcmp(entry.code, code, 4) == 0)
            return &entry;
    return nullptr;
}

// ---- Shortening -----------------------------------------------------------------------------

// Measures candidates on one window DC, given back when it goes.
class Measurer {
public:
    explicit Measurer(HWND window) : m_window(window), m_dc(window ? GetDC(window) : 0) {}
    ~Measurer()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;

    [[nodiscard]] bool Ok() const { return m_dc != 0 && !m_failed; }
    // Whether `text` is no wider than `width` and fits the result buffer. A failed
    // measurement counts as too wide and spoils the whole answer (Ok turns false).
    [[nodiscard]] bool Fits(std::string_view text, int width)
    {
        if (text.size() >= kPathBufferResultSize)
            return false;
        SIZE size{};
        if (!GetTextExtentPoint32A(m_dc, text.data(), static_cast<int>(text.size()), &size)) {
            m_failed = true;
            return false;
        }
        return size.cx <= width;
    }

private:
    HWND m_window;
    HDC m_dc;
    bool m_failed = false;
};

// The shortening itself, on display text. Answers false when the text could not be measured.
bool Shorten(std::string_view text, Encoding encoding, Measurer& measurer, int width,
             std::string* out)
{
    out->assign(text);
    if (measurer.Fits(*out, width))
        return measurer.Ok();

    // Directories give way to "...", from the first one after the leading slashes on.
    const std::size_t prefix = std::min(text.find_first_not_of('/'), text.size());
    std::size_t rest = FindChar(text, '/', prefix, encoding);
    if (rest != std::string_view::npos) {
        for (;;) {
            out->assign(text.substr(0, prefix));
            out->append(kEllipsis);
            out->append(text.substr(rest));
            if (measurer.Fits(*out, width))
                return measurer.Ok();
            const std::size_t next = FindChar(text, '/', rest + 1, encoding);
            if (next == std::string_view::npos)
                break;
            rest = next;
        }
    }

    // The name is cut from the end of its stem, with "..." and the extension after the cut.
    const std::string shown = *out;
    const std::size_t nameAt = LastNameStart(shown);
    const std::string_view name = std::string_view(shown).substr(nameAt);
    const std::size_t extensionAt = ExtensionStart(shown);
    std::string tail(kEllipsis);
    if (extensionAt < shown.size())
        tail.append(shown.substr(extensionAt + 1));
    if (name.size() > tail.size() + 1) {
        const std::size_t dot = FindChar(name, '.', 1, encoding);
        std::size_t cut = dot != std::string_view::npos
                              ? dot
                              : CharStartAtOrBefore(name, name.size() - 1, encoding);
        while (cut > 0 && !measurer.Fits(*out, width)) {
            cut = PreviousCharStart(name, cut, encoding);
            out->assign(shown.substr(0, nameAt));
            out->append(name.substr(0, cut));
            out->append(tail);
        }
    }
    // A path that fits nowhere may end longer than the result holds: the end gives way.
    if (out->size() >= kPathBufferResultSize)
        out->resize(CharStartAtOrBefore(*out, kPathBufferResultSize - 1, encoding));
    return measurer.Ok();
}

// The path as display text, and how to split it.
std::string DisplayText(const char* path, Encoding* encoding)
{
    std::string text = path;
    const std::uint32_t codePage = GetSystemCodePage();
    *encoding = codePage == kCodePageUtf8 ? Encoding::Utf8 : Encoding::CodePage;
    if (IsValidUtf8(text)) {
        std::string converted;
        if (Utf8ToCodePage(text, codePage, &converted) == kNoErr)
            text = std::move(converted);
    }
    return text;
}

}  // namespace

PathBuffer::PathBuffer()
{
    m_path[0] = '\0';
    m_result[0] = '\0';
}

ErrCode PathBuffer::Init(const char* path)
{
    m_path[0] = '\0';
    if (!path)
        return kNoErr;
    return Set(path);
}

ErrCode PathBuffer::Set(const char* path)
{
    if (!path)
        return Fail(kErrRefused);
    const std::string_view text(path);
    std::size_t length = text.size();
    if (length > kPathBufferPathLength) {
        // The cut is made at a character start of the whole path's encoding.
        const Encoding encoding = IsValidUtf8(text) ? Encoding::Utf8 : Encoding::CodePage;
        length = CharStartAtOrBefore(text, kPathBufferPathLength, encoding);
    }
    std::memcpy(m_path, path, length);
    m_path[length] = '\0';
    return length == text.size() ? kNoErr : Fail(kErrSpecBadPath);
}

ErrCode PathBuffer::SetExtension(const char* extension)
{
    const std::string_view path(m_path);
    const std::size_t nameAt = LastNameStart(path);
    if (nameAt == path.size())
        return Fail(kErrSpecBadPath);
    std::string rebuilt(path.substr(0, ExtensionStart(path)));
    if (extension && *extension) {
        if (*extension != '.')
            rebuilt.push_back('.');
        rebuilt.append(extension);
    }
    if (rebuilt.size() > kPathBufferPathLength)
        return Fail(kErrSpecBadPath);
    std::memcpy(m_path, rebuilt.data(), rebuilt.size());
    m_path[rebuilt.size()] = '\0';
    return kNoErr;
}

const char* PathBuffer::Answer(const char* text, std::size_t length)
{
    length = std::min(length, kPathBufferResultSize - 1);
    std::memmove(m_result, text, length);
    m_result[length] = '\0';
    return m_result;
}

const char* PathBuffer::FullPath()
{
    m_result[0] = '\0';
    if (m_path[0] == '\0')
        return m_result;
    const DWORD length = GetFullPathNameA(m_path, kPathBufferResultSize, m_result, nullptr);
    if (length == 0 || length >= kPathBufferResultSize)
        m_result[0] = '\0';
    return m_result;
}

const char* PathBuffer::Title()
{
    const std::string_view path(m_path);
    const std::size_t nameAt = LastNameStart(path);
    return Answer(m_path + nameAt, path.size() - nameAt);
}

const char* PathBuffer::Name()
{
    const std::string_view path(m_path);
    const std::size_t nameAt = LastNameStart(path);
    return Answer(m_path + nameAt, ExtensionStart(path) - nameAt);
}

const char* PathBuffer::Extension()
{
    const std::string_view path(m_path);
    const std::size_t extensionAt = ExtensionStart(path);
    return Answer(m_path + extensionAt, path.size() - extensionAt);
}

bool PathBuffer::Exists() const
{
    return m_path[0] != '\0' && GetFileAttributesA(m_path) != INVALID_FILE_ATTRIBUTES;
}

bool PathBuffer::Writable() const
{
    if (m_path[0] == '\0')
        return false;
    const DWORD attributes = GetFileAttributesA(m_path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

const char* PathBuffer::ShortenToWidth(HWND window, int width)
{
    m_result[0] = '\0';
    Measurer measurer(window);
    if (!measurer.Ok())
        return m_result;
    if (width == 0) {
        RECT client{};
        if (!GetClientRect(window, &client))
            return m_result;
        width = client.right - client.left - 1;
    }
    Encoding encoding = Encoding::CodePage;
    const std::string text = DisplayText(m_path, &encoding);
    std::string shortened;
    if (!Shorten(text, encoding, measurer, width, &shortened))
        return m_result;
    return Answer(shortened.data(), shortened.size());
}

const char* PathBuffer::FileTypeName()
{
    const std::string_view path(m_path);
    const std::size_t extensionAt = ExtensionStart(path);
    if (extensionAt == path.size())
        return nullptr;
    const FileTypeEntry* entry = FindFileType(path.substr(extensionAt + 1));
    if (!entry)
        return nullptr;
    std::string text;
    if (Utf8ToCodePage(entry->description, GetSystemCodePage(), &text) != kNoErr)
        return nullptr;
    return Answer(text.data(), text.size());
}

ErrCode ShortenPathForWindow(char* path, std::size_t size, HWND window, int width)
{
    if (!path || size == 0)
        return Fail(kErrRefused);
    PathBuffer buffer;
    IgnoreCode(buffer.Init(path), "a cut path is still shown, from its first bytes");
    const char* shortened = buffer.ShortenToWidth(window, width);
    const std::size_t length = std::strlen(shortened);
    if (length == 0 || length >= size)
        return Fail(kErrRefused);
    std::memcpy(path, shortened, length + 1);
    return kNoErr;
}

}  // namespace lc

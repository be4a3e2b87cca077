// The HREF targets of the A tags of an HTML text, read one character at a time, and their
// import as URL destinations of a publication's hyper-content.
//
//   HtmlAnchorScanner scanner([](std::string_view href, void* out) { ... }, &urls);
//   for (char c : text) scanner.Put(c);
//
// Tag and attribute names are compared without case; a value in double or single quotes, or
// one without quotes, is handed over when the attribute is HREF of an A tag. A value or name
// keeps at most its first 2,047 characters, so no input makes the scanner grow without end.
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>
#include <string_view>

class HtmlAnchorScanner {
public:
    using Sink = void (*)(std::string_view href, void* context);
    static constexpr std::size_t kBufferLimit = 2047;

    HtmlAnchorScanner(Sink sink, void* context) : m_sink(sink), m_context(context) {}

    void Put(char c);

private:
    enum State : std::uint8_t {
        kText, kTagName, kInTag, kAttrName, kAfterName, kAfterEquals, kUnquoted, kAfterTag,
        kAfterLineFeed, kAfterAmpersand, kNumber, kSingleQuoted, kDoubleQuoted, kEndTagName,
        kEntityName, kSkip
    };
    void Append(char c);
    void Clear() { m_buffer.clear(); }
    void HandOver();
    void EndAttributeName();

    Sink m_sink;
    void* m_context;
    std::string m_buffer;
    State m_state = kText;
    bool m_inAnchorTag = false;
    bool m_href = false;
};

// A URL destination named `url` made in `context` (*id its id); kErrHcmNameTaken, *id the
// existing one's, when a destination of that name is there.
[[nodiscard]] lc::ErrCode CreateUrlDestination(HcmContext* context, std::string_view url,
                                               std::uint32_t* id);

// The URL destinations an HTML file's anchors give, made in `context` (one per distinct
// acceptable HREF value; a value that is already a destination adds nothing). Reading stops
// at the end, a read error or a zero byte. 7605 when the file cannot be opened.
inline constexpr lc::ErrCode kErrHtmlFileOpen = 7605;
inline constexpr std::int16_t kHtmlFileOpenReason = 7606;
[[nodiscard]] lc::ErrCode ImportAnchorsFromHtmlFile(HcmContext* context, const std::string& path,
                                                    std::int32_t* added);

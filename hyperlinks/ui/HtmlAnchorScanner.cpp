/*
 * Finds the HREF values of A tags in HTML text and turns them into URL destinations. The scanner
 * is a state machine fed one character per call, so what it knows between calls lies in its state,
 * its buffer and two flags, and finished values go to a sink. The file import feeds it a file's
 * bytes with MakeUrlDestination as that sink, which passes acceptable values on to
 * CreateUrlDestination and keeps the count and the first error in an ImportState.
 */
#include "hyperlinks/ui/HtmlAnchorScanner.h"

#include "hyperlinks/HyperContentManager.h"
#include "hyperlinks/online/WebUrl.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

void HtmlAnchorScanner::Append(char c)
{
    // Characters past the limit are dropped while Put goes on changing state, so the end of an
    // overlong value is still recognised and the tags after it are read normally.
    if (m_buffer.size() < kBufferLimit)
        m_buffer.push_back(c);
}

void HtmlAnchorScanner::HandOver()
{
    // The sink gets a view of m_buffer, which is cleared straight afterwards, so a sink that keeps
    // the text must copy it. An empty value is not handed over.
    if (m_href && !m_buffer.empty() && m_sink)
        m_sink(m_buffer, m_context);
    Clear();
}

void HtmlAnchorScanner::EndAttributeName()
{
    // Decides whether the coming value is wanted, before the buffer is reused for it. In an A tag
    // with name=top href=x, NAME leaves m_href false and "top" is dropped; HREF sets it and "x" is
    // handed over.
    m_href = m_inAnchorTag && SameTextNoCase(m_buffer, "HREF");
    Clear();
}

void HtmlAnchorScanner::Put(char c)
{
    switch (m_state) {
    case kAfterTag:
    case kText:
    text:
        if (c == '<') {
            Clear();
            m_state = kTagName;
        } else if (c == '&') {
            Clear();
            m_state = kAfterAmpersand;
        } else {
            m_state = c == '\n' ? kAfterLineFeed : kText;
        }
        return;
    case kAfterLineFeed:
        if (c == '<') {
            Clear();
            m_state = kTagName;
            return;
        }
        goto text;
    // The name is judged at the first character that cannot belong to it, so ABBR is not taken for
    // A. Attributes are read only in A tags; other tags are skipped up to their closing bracket.
    case kTagName:
        if (IsNameChar(c)) {
            Append(c);
        } else if (c == '/' && m_buffer.empty()) {
            m_state = kEndTagName;
        } else if (c == '!' && m_buffer.empty()) {
            m_state = kSkip;
        } else if (SameTextNoCase(m_buffer, "A")) {
            m_inAnchorTag = true;
            m_href = false;
            Clear();
            m_state = IsSpace(c) ? kInTag : c == '>' ? kAfterTag : kSkip;
        } else {
            m_inAnchorTag = false;
            m_href = false;
            Clear();
            m_state = c == '>' ? kText : kSkip;
        }
        return;
    case kInTag:
        if (IsSpace(c))
            return;
        if (c == '>') {
            m_state = kAfterTag;
            return;
        }
        Append(c);
        m_state = kAttrName;
        return;
    case kAttrName:
        if (IsSpace(c) || c == '=' || c == '>') {
            EndAttributeName();
            m_state = c == '>' ? kAfterTag : c == '=' ? kAfterEquals : kAfterName;
        } else {
            Append(c);
        }
        return;
    case kAfterName:
        if (IsSpace(c))
            return;
        if (c == '=') {
            m_state = kAfterEquals;
        } else if (c == '>') {
            m_state = kAfterTag;
        } else {
            // A second name with no equals sign between: the first had no value, and
            // EndAttributeName has already emptied the buffer for this one.
            Append(c);
            m_state = kAttrName;
        }
        return;
    case kAfterEquals:
        if (IsSpace(c))
            return;
        if (c == '"') {
            m_state = kDoubleQuoted;
        } else if (c == '\'') {
            m_state = kSingleQuoted;
        } else if (c == '>') {
            m_state = kAfterTag;
        } else {
            Append(c);
            m_state = kUnquoted;
        }
        return;
    case kUnquoted:
        // An unquoted value is taken like a quoted one.
        if (IsSpace(c) || c == '>') {
            HandOver();
            m_state = c == '>' ? kAfterTag : kInTag;
        } else {
            Append(c);
        }
        return;
    case kSingleQuoted:
    case kDoubleQuoted:
        // The state tells which quote opened the value, so the other kind is ordinary text inside
        // it: an apostrophe between double quotes is kept.
        if (c == (m_state == kSingleQuoted ? '\'' : '"') || c == '>') {
            HandOver();
            m_state = kInTag;
        } else {
            Append(c);
        }
        return;
    case kAfterAmpersand:
        if (c == '#') {
            m_state = kNumber;
            return;
        }
        // This character may already be the first of the entity's name, so it has to be tested in
        // this same call.
        m_state = kEntityName;
        [[fallthrough]];
    case kEntityName:
        if (IsNameChar(c)) {
            Append(c);
        } else {
            Clear();
            m_state = kText;
        }
        return;
    case kNumber:
        if (IsNameChar(c))
            Append(c);
        else
            m_state = kText;
        return;
    case kEndTagName:
        if (IsNameChar(c)) {
            Append(c);
            return;
        }
        Clear();
        m_state = c == '>' ? kText : kEndTagName;
        return;
    case kSkip:
        if (c == '>')
            m_state = kText;
        return;
    }
}

namespace {

struct ImportState {
    HcmContext* context;
    std::int32_t added;
    lc::ErrCode firstError;
};

void MakeUrlDestination(std::string_view href, void* data)
{
    auto* state = static_cast<ImportState*>(data);
    if (!IsAcceptableUrl(href))
        return;
    // A taken name does not count as an error, as a page may repeat a link. Other errors do not
    // stop the scan either; the first is kept and later anchors are still tried.
    const lc::ErrCode err = CreateUrlDestination(state->context, href, nullptr);
    if (err == lc::kNoErr)
        ++state->added;
    else if (state->firstError == lc::kNoErr && err != kErrHcmNameTaken)
        state->firstError = err;
}

}  // namespace

lc::ErrCode CreateUrlDestination(HcmContext* context, std::string_view url, std::uint32_t* id)
{
    if (!context)
        return lc::Fail(kErrHcmNoContext);
    const std::string name(url);
    HcmItem* existing = nullptr;
    if (context->FindByName(name, &existing) == lc::kNoErr) {
        if (id)
            *id = existing->id;
        return kErrHcmNameTaken;
    }
    auto request = std::make_unique<LCItemRequest>();
    *request = LCItemRequest{};
    request->kind = kHcmKindUrl;
    request->source = {-1, -1, -1};
    // Copies at most one byte less than the field holds; the request was zeroed, so the name ends
    // in a zero byte even when a long URL is cut.
    std::memcpy(request->name, name.data(), std::min(name.size(), sizeof request->name - 1));
    std::uint32_t made = 0;
    const lc::ErrCode err = CreateItemIn(context, *request, &made);
    if (err == lc::kNoErr && id)
        *id = made;
    return err;
}

lc::ErrCode ImportAnchorsFromHtmlFile(HcmContext* context, const std::string& path,
                                      std::int32_t* added)
{
    if (added)
        *added = 0;
    if (!context)
        return lc::Fail(kErrHcmNoContext);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return kErrHtmlFileOpen;
    ImportState state{context, 0, lc::kNoErr};
    HtmlAnchorScanner scanner(&MakeUrlDestination, &state);
    char chunk[4096];
    bool more = true;
    while (more) {
        // The scanner keeps its state between characters, so a tag split across two 4,096-byte
        // chunks is read as one.
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\0') {
                more = false;
                break;
            }
            scanner.Put(chunk[i]);
        }
        if (got < sizeof chunk)
            more = false;
    }
    std::fclose(file);
    if (added)
        *added = state.added;
    // An error here does not mean that nothing was made: *added also counts the destinations made
    // before and after it.
    return state.firstError;
}

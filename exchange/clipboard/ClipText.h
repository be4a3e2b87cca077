// Text across the clipboard: story characters written out as plain text, clipboard text cut
// into the pieces a story's paste takes, and the browser bookmark record.
//
//   std::string plain;
//   AppendPlainText(chars, count, lc::GetSystemCodePage(), &plain);   // story → clipboard
//   SplitTextIntoParagraphs(text, length, [&](const char* piece, std::size_t n,
//                                             std::size_t at) { return PasteAt(at, piece, n); });
//   BookmarkRecord bookmark;
//   ReadBookmarkRecord(block, blockSize, &bookmark);                 // never reads past a field
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PUBCONTEXT;
struct StoryStorage;

// Plain text of story characters in `codePage`: 5 and 6 the code page's en and em dash,
// 10 and 11 its opening and closing double quotes (in a double-byte code page these are its
// own double-byte characters, never a lone lead byte), 13 and 14 a carriage return and line
// feed, 15 "/", 16 "-", 20 and 25 two spaces, 26 and 27 one, 17, 18, 21-24 and 31 nothing;
// every other byte itself, and the trail byte of a double-byte character unchanged.
void AppendPlainText(const char* chars, std::size_t count, std::uint32_t codePage,
                     std::string* out);
// What story character `c` becomes (the table above) in `codePage`.
[[nodiscard]] std::string_view PlainTextOfStoryChar(std::uint8_t c, std::uint32_t codePage);

// The whole story as plain text in the system code page; 6022 without an out string, 6021 when
// the story gives no text at all (*out then empty), the store's code when a read fails.
inline constexpr lc::ErrCode kErrNoPlainTextOut = 6022;
inline constexpr lc::ErrCode kErrContentCannotGo = 6021;
[[nodiscard]] lc::ErrCode StoryToPlainText(StoryStorage* story, std::string* out);

// The plain text (as StoryToPlainText) of the text blocks of clipboard slot `slot`'s page
// list, in their order, each block's text ended by CR LF; the store's code when a story
// cannot be read. Blocks without text add nothing; a slot of copied text gives its stories
// as they are. The copy's CF_TEXT rendering
// (SetClipboardTextRenderer).
[[nodiscard]] lc::ErrCode SlotPlainText(const PUBCONTEXT& slot, std::string* out);

// Hands text[0..length) on in pieces: each runs up to and including a carriage return, a
// line feed right after one is skipped, and a last piece without one goes as it is. `at` is
// the offset the earlier pieces reached. The first failing piece ends the split with its
// code.
using TextPieceSink = std::function<lc::ErrCode(const char* piece, std::size_t count,
                                                std::size_t at)>;
[[nodiscard]] lc::ErrCode SplitTextIntoParagraphs(const char* text, std::size_t length,
                                                  const TextPieceSink& sink);

// Another program's clipboard text (system code page, lines ended by CR LF, ended by its
// first NUL or by `length`) as story characters: the pieces SplitTextIntoParagraphs cuts,
// each line ended by a carriage return; tabs and every byte from 32 up (double-byte
// characters whole) stay, and the other control bytes, which a story reads as its special
// characters (quotes, dashes, markers), are left out.
[[nodiscard]] std::string StoryCharsOfClipboardText(const char* text, std::size_t length);

// A browser bookmark on the clipboard: a 2,048-byte record, the URL in its first 1,024 bytes
// and the title in the next 1,024. Another program's fields need not end: each is taken up
// to its first NUL and never past its own 1,024 bytes; a shorter block reads as zeros.
inline constexpr std::size_t kBookmarkRecordSize = 2048;
inline constexpr std::size_t kBookmarkFieldSize = 1024;
struct BookmarkRecord {
    std::string url;
    std::string title;
};
void ReadBookmarkRecord(const std::uint8_t* block, std::size_t size, BookmarkRecord* out);

// Changing story text at the layout view's text selection. Every change follows one protocol
// on a change record of the caller's:
//
//   TextEditChange change{};
//   if (lc::ErrCode err = BeginTextChange(&change, true, &state); err != lc::kNoErr) ...
//   err = InsertTextString(&change, "Hello", 5);            // any sequence of steps
//   if (err == lc::kNoErr) err = DeleteBackward(&change, 1);
//   err = First(err, RecomposeTextChange(&change, 1));      // optional
//   err = First(err, EndTextChange(&change, &state));       // always, after a good begin
//
// Typing (TypeTextKey) drives it for bursts of keys: the keys already waiting go in with one
// insertion and one recomposition; type-ahead keeps keys typed while text was composed.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"

#include <cstddef>
#include <cstdint>

struct ShortRect;
struct SEGMENT;
struct StoryStorage;

// The change record (eight 32-bit fields, filled by BeginTextChange).
struct TextEditChange {
    std::uint32_t changeStart;      // lowest position touched since the last recomposition
    std::uint32_t position;         // where the next step inserts or deletes
    std::uint32_t selLength;        // the selected range still to be replaced
    std::uint32_t changeEnd;        // end of the changed range in the current text
    std::int32_t recomposed;        // 1 when nothing is left to recompose
    std::int32_t undoCapture;       // 1 while removed text goes to the typing undo
    std::int32_t newUndoRecord;     // 1 when this change started a typing-undo record
    std::int32_t selectionIntact;   // 1 while the selection ends still describe the text
};
static_assert(sizeof(TextEditChange) == 32);

// The Clear commands of the Edit menu and of the context menu, as key codes of a typed key.
inline constexpr std::uint16_t kClearCommand = 774;
inline constexpr std::uint16_t kClearContextCommand = 18180;
// The alert contexts: typing, Clear.
inline constexpr std::int16_t kTypingAlert = 8101;
inline constexpr std::int16_t kClearAlert = 8102;
// A store status that typing counts as success.
inline constexpr lc::ErrCode kStatusTypingContinues = 5422;

// Plug-in events: characters inserted; text about to be deleted, and deleted.
inline constexpr std::int32_t kEventTextInserted = 122;
inline constexpr std::int32_t kEventTextDeleted = 123;
inline constexpr std::int32_t kEventBeforeTextDelete = 126;

// The first of two codes that is a failure, else kNoErr.
[[nodiscard]] inline lc::ErrCode FirstFailure(lc::ErrCode a, lc::ErrCode b)
{
    return a != lc::kNoErr ? a : b;
}

// ---- type-ahead ------------------------------------------------------------------------------

// Characters typed while text was being composed: a ring of 50 slots holding at most 49.
class TypeAheadRing {
public:
    static constexpr std::size_t kSlots = 50;
    void Reset() { m_read = m_write = 0; }
    [[nodiscard]] bool Empty() const { return m_read == m_write; }
    [[nodiscard]] std::size_t Count() const { return (m_write + kSlots - m_read) % kSlots; }
    // False (and a beep) when the ring is full: the character is dropped.
    bool Push(std::uint8_t c);
    // The last character pushed, taken back; false when empty.
    bool DropLast();
    [[nodiscard]] std::uint8_t Last() const;
    // The oldest character, taken; false when empty.
    bool Pop(std::uint8_t* c);

private:
    std::uint8_t m_slots[kSlots]{};
    std::size_t m_read = 0;
    std::size_t m_write = 0;
};
[[nodiscard]] TypeAheadRing& TypeAhead();

// The next typed character: from the ring, else a character message waiting for the
// publication window (taken from the queue); 0 when none.
[[nodiscard]] std::uint8_t NextTypedChar();
// Called by composition between lines: every waiting character goes into the ring; a
// Backspace takes back the last one pushed unless that is a Backspace itself.
void CollectTypeAhead();

// ---- typographer's quotes --------------------------------------------------------------------

// Whether fonts of code-page kind `kind` (GetFontCodePage) have typographic quotes: 0-3, 25.
[[nodiscard]] bool HasTypographicQuotes(std::int16_t kind);
// Whether a quote after character `before` opens: after a space-class character, 25, 26,
// 27, '(', '<', '[', '{' or 160.
[[nodiscard]] bool OpensQuote(std::uint8_t before);
// The typographic form of straight quote `quote` (39 or 34) for code-page kind `kind`, into
// out (one byte for kind 0, else two); answers the byte count, 0 when `quote` is no quote.
// `language` is the typing paragraph's language byte: for kind 0 a language other than 1
// takes its four characters from resource data type 301 when it has them.
[[nodiscard]] std::size_t TypographicQuote(std::int16_t kind, std::uint8_t language,
                                           std::uint8_t quote, bool opening, std::uint8_t out[2]);

// The most bytes one burst of typed keys collects before it is inserted, and the buffer that
// holds the worst burst: a replaced quote in a double-byte code page adds two bytes to a burst
// one byte short of the limit.
inline constexpr std::size_t kTypeBurstLimit = 10;
inline constexpr std::size_t kTypeBurstBufferSize = kTypeBurstLimit + 1;

// ---- the protocol ----------------------------------------------------------------------------

// Prepares a change at the selection: in tool state 4 the story is created at the click
// (CreateStoryAtClick), else the selection's story opened; the record filled from the
// selection; with `hide` the caret stopped. The code of the creation or the open.
[[nodiscard]] lc::ErrCode BeginTextChange(TextEditChange* change, bool hide,
                                          const std::int16_t* state);
// Deletes [position, position + length): typed text that follows takes the deleted text's
// attributes. The story's code; the record is unchanged on failure.
[[nodiscard]] lc::ErrCode DeleteTextRange(TextEditChange* change, std::uint32_t position,
                                          std::uint32_t length);
// Replaces the selected range (when any) by `length` characters of `text` with the typing
// attributes, at the change position, which moves after them.
[[nodiscard]] lc::ErrCode InsertTextString(TextEditChange* change, const char* text,
                                           std::uint32_t length);
// Deletes [position, position + length) taking link spans into account: where the range holds
// link markers, the last span of it goes first, span by span back to the position, each with
// its links; the first failure ends the deletion and is answered. `caller` decides whether a
// marker standing alone goes in a step of its own and what follows the deletion.
enum class SpanCaller : std::uint8_t { Typing, InsertStory, DeleteKeys, Clear, UndoTyping };
[[nodiscard]] lc::ErrCode DeleteTextSpans(TextEditChange* change, std::uint32_t position,
                                          std::uint32_t length, SpanCaller caller);
// Replaces the selected range (when any) by the whole text of `source` with its formatting,
// at the change position, which moves after it, leaving `source` as it was; the anchor and
// link-start markers of the text stay behind. `undo`: the text comes back from the typing undo:
// it keeps its markers, and the links they took with them when it was deleted come back.
[[nodiscard]] lc::ErrCode InsertTextOfStory(TextEditChange* change, StoryStorage* source,
                                            bool undo);
// Replaces the selected range (when any) by `object` as an in-line graphic with the typing
// attributes, at the change position, which moves after it (InsertInlineGraphic's codes).
[[nodiscard]] lc::ErrCode InsertInlineAtChange(TextEditChange* change, const SEGMENT& object);
// The whole change of placing `object` into the text at the selection: begun, the graphic
// inserted, composed and ended; *toolState (the current one when null) follows.
[[nodiscard]] lc::ErrCode InsertInlineGraphicAtSelection(const SEGMENT* object,
                                                         std::int16_t* toolState);
// Backspace and Delete pressed `count` times: a selected range goes first (for one press);
// a double-byte character counts as one.
[[nodiscard]] lc::ErrCode DeleteBackward(TextEditChange* change, std::uint32_t count);
[[nodiscard]] lc::ErrCode DeleteForward(TextEditChange* change, std::uint32_t count);
// Recomposes what the steps touched (mode bit 0: keys, 0x8000: an input-method string) and
// reads the selection back.
[[nodiscard]] lc::ErrCode RecomposeTextChange(TextEditChange* change, std::uint16_t mode);
// Places the selection after the change, sets *state 3 or 5 and recomposes what is left.
[[nodiscard]] lc::ErrCode EndTextChange(TextEditChange* change, std::int16_t* state);

// The first block entry of a new, empty story (and the line run it starts with) for a text
// block of `bounds` on the current page; *blockId the entry's id. Nothing is left on failure.
[[nodiscard]] lc::ErrCode AddFirstBlockEntry(StoryStorage* story, const ShortRect& bounds,
                                             std::int32_t* blockId);
// Typing in tool state 4: a story and its first text block made at EditedBlockRect. -1 in any
// other state; on failure nothing is left behind.
[[nodiscard]] lc::ErrCode CreateStoryAtClick(std::int16_t state);

// A typed key (kind 27), committed input-method text (kind 50) or a Clear command, in tool
// states 3, 4 and 5; errors are shown with alert context 8101.
void TypeTextKey(LayoutEvent* event, std::int16_t* state);

// Clear of the selected text (Edit menu, context menu): the range deleted as one undoable
// operation (10237); errors are shown with alert context 8102.
void DeleteSelectedText(std::int16_t* state);

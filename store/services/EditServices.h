// The service table of edit/: text editing in the layout view, selection, copy and paste. How a
// table is registered and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct LayoutEvent;
struct PUBCONTEXT;
struct SEGMENT;
struct SEGREF;
struct StoryStorage;
class ListTransfer;

// The page numbers findPageOfTextPos answers besides a page's.
inline constexpr std::int16_t kPageOfTextShown = 32754;
inline constexpr std::int16_t kPageOfTextInInline = 32755;
inline constexpr std::int16_t kPageOfTextNotPlaced = 32756;

// A page's object list of the current publication and the id of the page its text blocks'
// block entries name (a master's record id for a master page).
struct PageObjectsPlace {
    std::int16_t listId;
    std::int32_t pageId;
};

struct EditServices {
    // Deselects the objects of the layer `key` on the current page.
    void (*deselectLayerObjects)(std::int32_t key);
    // Selects the objects of the current page of the layer `key`, adding to the selection
    // when `add` is nonzero.
    void (*selectLayerObjects)(std::int32_t key, std::int16_t add);
    // The object list and the frame-content list of the current internal clipboard slot; 0
    // when there is none.
    HSTORELIST (*clipboardObjectList)();
    HSTORELIST (*clipboardContentList)();
    // Deselects every object of the current page; selects one object and draws its handles.
    void (*deselectAll)();
    void (*selectSegment)(const SEGREF* ref, PUBCONTEXT* ctx);
    // Before a page is left: the text selection's story is closed, text editing ends, every
    // object is deselected (the tool state word, which goes to its idle form; redraw 1; layer
    // -1 for all); the pointer tool is taken back from text editing.
    void (*closeSelectionStory)();
    void (*leaveTextEdit)();
    void (*deselectSegments)(std::int16_t* toolState, std::int16_t redraw, std::int32_t layer);
    void (*returnToPointerTool)();
    // Opens story `storyId` of `store` writable, marks the composed lines over `length`
    // characters from `start` for recomposition and closes the story again.
    lc::ErrCode (*invalStoryRange)(HSTORE store, std::int32_t storyId, std::int32_t start,
                                   std::int32_t length);
    // The same on a story the caller holds open.
    lc::ErrCode (*invalOpenStoryRange)(StoryStorage* storage, std::int32_t position,
                                       std::int32_t length);
    // Puts the hyphenation marker character `code` (21, 22 or 23) into the story at
    // `position`, widening the runs that hold it; the selection ends beyond it move on.
    lc::ErrCode (*insertMarkerChar)(StoryStorage* storage, std::int32_t position,
                                    std::uint8_t code);
    // Copies the selection into the clipboard; pastes the clipboard onto the current page (the
    // state record's paste-remembers-layers flag decides whether its objects keep their layers
    // or go to the current layer).
    lc::ErrCode (*copySelectionToClipboard)();
    lc::ErrCode (*pasteClipboard)();
    // Pastes the clipboard onto the current page as pasteClipboard does, moved by (dx, dy)
    // twips from where a plain paste puts it (the steps of a multiple paste).
    lc::ErrCode (*pasteIntoPub)(std::int32_t dx, std::int32_t dy);
    // Copies the objects of each `from[i]` onto the end of `to[i]`, `count` pairs of the
    // current publication (edit/clipboard/CopyPaste.h's CopyItemsBetweenPages).
    lc::ErrCode (*copyItemsBetweenPages)(const PageObjectsPlace* from, const PageObjectsPlace* to,
                                         std::int32_t count);
    // A placed object put into the text at the layout view's text selection as an in-line
    // graphic (replacing a selected range), composed there; the tool state word follows.
    lc::ErrCode (*insertInlineGraphic)(const SEGMENT* object, std::int16_t* toolState);
    // Whether an in-line graphic whose page bounds are `width` by `height` units may stay in
    // its line (a graphic turned or resized in the text keeps to the size text can hold).
    bool (*inlineExtentFits)(std::int32_t width, std::int32_t height);
    // The layout view's text selection and its typing attributes (the publication state's
    // TypeSpec, ParaSpec and TabSpec: kTypeSpecSize, kParaSpecSize, kTabSpecSize bytes):
    // - getTextSelRange: false when there is no text selection, else its start, length and
    //   story id.
    // - openSelectionStory: the storage of the selection's story, opened when it is not
    //   (which resets the double-byte cache); kNoErr or the failure's code.
    // - getTypingSpecs / setTypingSpecs copy the typing attributes out / in; a null area is
    //   left alone. refreshTypingSpecs brings the shown current specs up to date after a set.
    // - locateTextSelection recomputes where both selection ends stand (kNoErr or a code);
    //   startCaret shows the caret and starts its blink; prepareCaretGeometry sets the caret
    //   transform and anchor again after the typing attributes changed; holdCaret keeps a
    //   shown caret steady (no blinking) while the keyboard is elsewhere, resumeCaret lets
    //   it blink again.
    // - expandToParagraphs widens [*start, *start + *length) of a story to whole paragraphs.
    // - removeMarkerChars removes the marker characters 21-23 from [position, position +
    //   count) of a story; *removed their number.
    bool (*getTextSelRange)(std::int32_t* start, std::int32_t* length, std::int32_t* storyId);
    lc::ErrCode (*openSelectionStory)(StoryStorage** storage);
    void (*getTypingSpecs)(std::uint8_t* typeSpec, std::uint8_t* paraSpec,
                           std::uint8_t* tabSpec);
    void (*setTypingSpecs)(const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                           const std::uint8_t* tabSpec);
    void (*refreshTypingSpecs)();
    lc::ErrCode (*locateTextSelection)();
    void (*startCaret)();
    void (*prepareCaretGeometry)();
    void (*holdCaret)();
    void (*resumeCaret)();
    lc::ErrCode (*expandToParagraphs)(StoryStorage* storage, std::int32_t* start,
                                      std::int32_t* length);
    lc::ErrCode (*removeMarkerChars)(StoryStorage* storage, std::int32_t position,
                                     std::int32_t count, std::int32_t* removed);
    // After the formats of [start, start + length) of the layout selection's story changed:
    // the range composed again from its start. With `locate` the text block holding the start
    // becomes the edited one first (5404 when no block holds it); without it the selection is
    // located again afterwards.
    lc::ErrCode (*recomposeSpecRange)(std::int32_t start, std::int32_t length,
                                      std::int16_t locate);
    // Ending the layout text selection when its story moves to a story window: the caret
    // (tool state 3) or the highlight (tool state 5) taken off the screen, inside the window's
    // drawing context; the selection's story set to none (-1) once its storage is closed.
    void (*removeTextSelMark)(std::int16_t toolState);
    void (*forgetTextSelStory)();
    // Around a paint or a scroll of the publication window: the caret taken off the screen
    // before it (after 0) and shown again after it (after 1) where its anchor now shows, so that
    // a paint never leaves a caret half drawn nor a scroll one behind.
    void (*caretAroundPaint)(std::int16_t after);
    // Within a paint of the publication window, its paint DC current: the highlight of the
    // layout text selection (tool state 5) inverted again, so that the painted area shows it.
    void (*redrawTextHighlight)();
    // Between the lines of a composition that hands waiting keys over (mode 0x1000): the
    // characters typed meanwhile are taken into the type-ahead of typing.
    void (*collectTypeAhead)();
    // After characters went into or out of the story of the layout text selection (an index
    // marker put in): advanceCaret moves an insertion point in that story on by `count`;
    // adjustSelectionForEdit moves every selection end of the story that lies beyond
    // `position` by `delta`. Nothing for another story.
    void (*advanceCaret)(StoryStorage* storage, std::int32_t count);
    void (*adjustSelectionForEdit)(StoryStorage* storage, std::int32_t position,
                                   std::int32_t delta);
    // Going from a story window to the layout: the page number showing `position` of the
    // story, composing the story up to it first (kPageOfTextNotPlaced when the text is not
    // placed, kPageOfTextInInline when the position lies in an inline graphic,
    // kPageOfTextShown when no page needs turning); the layout text selection's ends set in
    // story `storyId`, each with the index of the story's block entry that holds it; the
    // typing attributes loaded from the text at `position`.
    std::int16_t (*findPageOfTextPos)(std::int32_t storyId, std::int32_t position);
    lc::ErrCode (*setTextSelEnds)(std::int32_t storyId, std::int32_t startBlock,
                                  std::int32_t start, std::int32_t endBlock, std::int32_t end);
    void (*loadTypeSpecsAt)(std::int32_t storyId, std::int32_t position);
    // Bringing text up to date after a definition of styles (edit/StyleReformat.h). A triple
    // is the kStyleTripleSize bytes of a style body (TabSpec, ParaSpec, TypeSpec).
    // - anyStyleChanged: whether a style that existed before has a first backup or a style
    //   was removed; removed styles get their replacement keys.
    // - getStyleChange: the old and the new triple of style `key` and whether it was removed
    //   or changed (key -1: both false).
    // - reformatAfterStyleChange: every story of the publication re-styled.
    // - mapColourInks: the inks of colour `color` of `sourceColors` (the source list of an
    //   active list transfer) mapped into the target.
    lc::ErrCode (*anyStyleChanged)(HSTORELIST styles, bool* changed);
    lc::ErrCode (*getStyleChange)(HSTORELIST styles, HSTORELIST scratch, std::int32_t key,
                                  std::uint8_t* oldTriple, std::uint8_t* newTriple,
                                  bool* removed, bool* changed);
    lc::ErrCode (*reformatAfterStyleChange)(PUBCONTEXT* ctx, HSTORELIST styles,
                                            HSTORELIST scratch, std::int16_t storyEditor);
    lc::ErrCode (*mapColourInks)(ListTransfer* transfer, HSTORELIST sourceColors,
                                 std::int16_t color);
    // The layout tools' selection, the tool state word handed in and brought up to date:
    // - selectByClick: the object under the press selected (nonzero when it is selected
    //   afterwards); deselectByClick: the one under the press deselected;
    // - selectByMarquee: a marquee tracked from the press, the objects inside it selected
    //   (those touching it with Shift at the press);
    // - deleteSelectedSegments: the selection deleted with its undo;
    // - clearInlineGraphicSelection: an inline graphic selected in the text deselected;
    // - singleCroppableSelected: exactly one object selected and it is neither a text block,
    //   a line nor a box, ellipse or polygon (the cropping tool keeps such a selection).
    std::int16_t (*selectByClick)(LayoutEvent* event, std::int16_t* toolState);
    void (*deselectByClick)(LayoutEvent* event, std::int16_t* toolState);
    void (*selectByMarquee)(LayoutEvent* event, std::int16_t* toolState);
    void (*deleteSelectedSegments)(std::int16_t* toolState);
    void (*clearInlineGraphicSelection)();
    bool (*singleCroppableSelected)();
    // A story of `ctx` left without characters by a deletion outside text editing (a text
    // block's last character taken with the block): its text blocks go from their pages, with
    // the content records of the frames they are the text of, then the story itself; a story
    // a story window shows is only marked unplaced. kErrRefused, nothing changed, for a story
    // that still has characters.
    lc::ErrCode (*deleteEmptiedStory)(PUBCONTEXT* ctx, std::int32_t storyId);
};

[[nodiscard]] lc::ErrCode RegisterServices(const EditServices& table);
[[nodiscard]] lc::ErrCode GetServices(const EditServices** table);

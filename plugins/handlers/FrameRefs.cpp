/*
 * Carries out single-frame operations on frames named by reference, returning plug-in error codes.
 * Most functions look the frame up by key through PageFrame, which holds the record locked for a
 * scope, then pass it to the store or tool routines and mark and redraw what changed. Creation and
 * the walk to a frame's content work without such a lock. Locks are dropped before calls that
 * change the selection, start text editing or place an object. With null references, placing,
 * deleting and detaching act on the selection instead. The text functions also share the tool
 * state and flow.textToolFrame, which ties the typed story to its frame.
 */
#include "plugins/handlers/FrameRefs.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/DrawCommands.h"
#include "plugins/handlers/SelectionCommands.h"
#include "plugins/interfaces/FrameInterface.h"

#include "app/framework/Alerts.h"
#include "edit/TextEntry.h"
#include "edit/TextTyping.h"
#include "palettes/PaletteManager.h"
#include "platform/store/Store.h"
#include "store/FrameContent.h"
#include "store/FrameMaintenance.h"
#include "store/FrameOptions.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Threads.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "tools/ToolTransform.h"
#include "tools/Undo.h"
#include "view/ViewTransform.h"

#include <cstring>
#include <limits>

namespace {

constexpr std::int16_t kTextToolButton = 2;
// The alignment that places a content at the frame's stored offset.
constexpr std::uint8_t kFrameAlignAtOffset = 3;

// The frame a reference names, locked by its key in the current page's object list and
// released when this goes. Err(): 7209 for a null reference or an object that is no frame,
// 7272 when the page has no object of the key.
class PageFrame {
public:
    // Only ref->key counts; the position stored in the reference is ignored, since the index is
    // looked up afresh. Callers must test Err() before using Get().
    explicit PageFrame(const SEGREF* ref)
    {
        if (!ref) {
            m_err = kErrBadValue;
            return;
        }
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        m_list = ctx.pageObjects;
        m_contents = ctx.frameContents;
        const std::int32_t index = m_list != 0 ? FSIndexOfId(m_list, ref->key) : -1;
        // Key -1 means no object, as contentKey -1 means no content, so it is refused whatever
        // index the lookup gave.
        if (ref->key == -1 || index < 0) {
            m_err = kErrFrameNotLocked;
            return;
        }
        m_seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_list, index, 0));
        if (!m_seg) {
            m_err = kErrFrameNotLocked;
            return;
        }
        // Rebuilt with the index just found, so Ref() gives the present position even when the
        // caller's reference held an old one.
        m_ref = SEGREF{{FSGetListId(m_list), index, kIterObject}, ref->key};
        // The record is already locked here, so an object that is no frame keeps its lock until
        // the destructor runs, and Get() is not null despite the error.
        if (!IsFrame(m_seg))
            m_err = kErrBadValue;
    }
    ~PageFrame() { Unlock(); }
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    [[nodiscard]] lc::ErrCode Err() const { return m_err; }
    [[nodiscard]] SEGMENT* Get() const { return m_seg; }
    [[nodiscard]] const SEGREF& Ref() const { return m_ref; }
    [[nodiscard]] HSTORELIST Contents() const { return m_contents; }
    void MarkChanged() const { lc::IgnoreCode(MarkListDirty(m_list), "written at release"); }
    // A routine that may lock the frame itself (RefitFrameContent) gets it through *Slot().
    SEGMENT** Slot() { return &m_seg; }
    // May run more than once: the pointer is cleared after the release. If a routine given Slot()
    // leaves it null, nothing is released here, so that routine must have given up the lock
    // itself.
    void Unlock()
    {
        if (m_seg)
            lc::IgnoreCode(FSReleaseElement(m_list), "the lock taken here");
        m_seg = nullptr;
    }

private:
    lc::ErrCode m_err = lc::kNoErr;
    HSTORELIST m_list = 0;
    HSTORELIST m_contents = 0;
    SEGMENT* m_seg = nullptr;
    SEGREF m_ref = kClearedSegRef;
};

// The content of a locked frame, locked in the frame-content list and released when this goes.
class FrameContentLock {
public:
    // Construct it only after frame.Err() was found clear, since it passes the locked frame record
    // on. Declared after the PageFrame, it is destroyed first, so the content is released before
    // its frame.
    explicit FrameContentLock(const PageFrame& frame)
        : m_list(frame.Contents()), m_seg(LockFrameContent(frame.Get(), m_list))
    {
    }
    ~FrameContentLock() { Release(); }
    FrameContentLock(const FrameContentLock&) = delete;
    FrameContentLock& operator=(const FrameContentLock&) = delete;
    [[nodiscard]] SEGMENT* Get() const { return m_seg; }
    void MarkChanged() const { lc::IgnoreCode(MarkListDirty(m_list), "written at release"); }
    void Release()
    {
        if (m_seg)
            lc::IgnoreCode(UnlockListRecord(m_list), "the lock taken here");
        m_seg = nullptr;
    }

private:
    // Must stay declared before m_seg: members are initialised in this order, and the initialiser
    // of m_seg reads m_list.
    HSTORELIST m_list;
    SEGMENT* m_seg;
};

// Turns a point measured from the ruler zero point into a page point; *out is written only on
// success. With the zero point at h 1440, x 4320 becomes 5760. Points exactly on the limits pass.
bool OnPasteboard(std::int32_t x, std::int32_t y, ShortPoint* out)
{
    const ShortPoint zero = ScriptZeroPoint();
    const ShortRect inner = PasteboardLessMargins();
    // The sum is made in 64 bits because a script may pass any 32-bit value; the range test then
    // comes before the narrowing to 16 bits.
    const std::int64_t h = std::int64_t{x} + zero.h;
    const std::int64_t v = std::int64_t{y} + zero.v;
    if (h < inner.left || h > inner.right || v < inner.top || v > inner.bottom)
        return false;
    *out = ShortPoint(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v));
    return true;
}

}  // namespace

// The two corners are checked against the pasteboard but not for their order. *out is written only
// when everything succeeded.
lc::ErrCode CreateFrameByRect(const std::int32_t rect[4], std::int16_t shape, SEGREF* out)
{
    if (!rect || shape < kFrameShapeBox || shape > kFrameShapePolygon)
        return kErrBadValue;
    ShortPoint first{}, second{};
    if (!OnPasteboard(rect[0], rect[1], &first) || !OnPasteboard(rect[2], rect[3], &second))
        return kErrBadValue;
    if (CurrentToolState() == kToolNoPub)
        return kErrFrameRefused;
    // Shapes 3 and 4 both end as the polygon kind; only the `frame` flag below tells them apart.
    const std::uint8_t kind = shape == kFrameShapeBox       ? kSegKindBox
                              : shape == kFrameShapeEllipse ? kSegKindEllipse
                                                            : kSegKindPolygon;
    std::int32_t key = -1;
    const bool frame = shape != kFrameShapePolygon;
    if (CreateDrawnObject(&CurrentToolState(), kind, first, second, frame, &key) != lc::kNoErr)
        return kErrFrameRefused;
    if (!out)
        return lc::kNoErr;
    // From here on the object exists, so a failure means only that it could not be named, not that
    // nothing was drawn.
    SEGREF found{};
    if (FindSegByKey(key, &found) != 0)
        return kErrFrameRefused;
    *out = found;
    out->key = key;
    return lc::kNoErr;
}

// On success flow.textToolFrame stays set, so that the first text typed later finds the frame;
// TypeTextInFrameRef clears it once its own text is in.
lc::ErrCode StartTextInFrameRef(const SEGREF* ref)
{
    ShortPoint centre{};
    // Filled inside the block below so that the frame's lock is gone before the selection and the
    // text tool are touched.
    SEGREF frameRef{};
    {
        const PageFrame frame(ref);
        if (frame.Err() != lc::kNoErr)
            return frame.Err();
        const SEGMENT& seg = *frame.Get();
        if (seg.contentKey != -1)
            return kErrFrameNotEmpty;
        if (IsLayerEditable(seg.layerKey) == 0)
            return kErrNoTextInsertion;
        // The sum is made as int, so it cannot overflow 16 bits: edges 20000 and 30000 add to
        // 50000, and the half, 25000, fits again.
        centre = ShortPoint(static_cast<std::int16_t>((seg.bounds.left + seg.bounds.right) / 2),
                            static_cast<std::int16_t>((seg.bounds.top + seg.bounds.bottom) / 2));
        frameRef = frame.Ref();
    }
    std::int16_t& state = CurrentToolState();
    lc::IgnoreCode(ClearSelection(&state, -1), "nothing selected stays so");
    // The story the first key makes puts its block into this frame.
    CurrentPubChange()->flow.textToolFrame = frameRef;
    // Text editing is entered by a made-up mouse press at the frame's centre, which has to be in
    // device coordinates, not page ones.
    LayoutEvent press{};
    ShortPoint device{};
    PagePointToDevice(&centre, &device);
    press.x = device.h;
    press.y = device.v;
    EnterTextEdit(&press, &state, 0, 1);
    SetToolboxButton(kTextToolButton);
    return lc::kNoErr;
}

// Failures of the start are returned as they are, without an alert; only failures of the typing
// itself show one and become kErrFrameRefused.
lc::ErrCode TypeTextInFrameRef(const SEGREF* ref, const char* text)
{
    if (!text || *text == '\0')
        return kErrBadValue;
    if (lc::ErrCode err = StartTextInFrameRef(ref); err != lc::kNoErr)
        return err;
    std::int16_t& state = CurrentToolState();
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, &state);
    if (err == lc::kNoErr) {
        err = InsertTextString(&change, text, static_cast<std::uint32_t>(std::strlen(text)));
        if (err == lc::kNoErr)
            err = RecomposeTextChange(&change, 1);
        // This status is no failure; left in err, it would raise the alert for text that was
        // typed.
        if (err == kStatusTypingContinues)
            err = lc::kNoErr;
        // A change that was begun is ended even when inserting or recomposing failed; one that
        // never began is not.
        err = FirstFailure(err, EndTextChange(&change, &state));
    }
    // Text typed later goes where the text tool puts it.
    CurrentPubChange()->flow.textToolFrame = kClearedSegRef;
    if (err != lc::kNoErr) {
        ErrorAlert(0, kTypingAlert, static_cast<std::int16_t>(err));
        return kErrFrameRefused;
    }
    return lc::kNoErr;
}

lc::ErrCode GetFrameContentRef(SEGREF* out, const SEGREF* frameRef)
{
    if (!out)
        return kErrBadValue;
    std::int32_t contentKey = -1;
    {
        const PageFrame frame(frameRef);
        if (frame.Err() != lc::kNoErr)
            return frame.Err();
        // Only the key is carried out of the block, so the frame is unlocked before the walk over
        // the objects starts.
        contentKey = frame.Get()->contentKey;
    }
    if (contentKey == -1)
        return kErrFrameEmpty;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    constexpr std::uint16_t kWalk = kWalkObjects | kWalkFrameContent | kWalkReadOnly;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalk, 0, 1); seg; seg = NextSegment(&it, 1)) {
        // The walk passes page objects as well as frame contents, so a match needs both the
        // content flag of the position and the key.
        SEGPOS pos{};
        if ((GetSegIterPos(&it, &pos) & kIterContent) == 0 || seg->key != contentKey)
            continue;
        *out = SEGREF{pos, contentKey};
        EndSegIter(&it);
        return lc::kNoErr;
    }
    return kErrNoObjectOfKey;
}

// `object` is both input and output: its key names what to place, and after success it is
// overwritten with the content's position in its new list.
lc::ErrCode PlaceInFrameRef(SEGREF* frameRef, SEGREF* object)
{
    if (!frameRef && !object)
        return AttachFrameContent(true, true) ? lc::kNoErr : kErrFrameRefused;
    if (!frameRef || !object)
        return kErrBadValue;
    // The block only checks the frame and takes its key; PlaceIntoFrame works by keys and runs
    // with no lock held here.
    std::int32_t frameKey = -1;
    {
        const PageFrame frame(frameRef);
        if (frame.Err() != lc::kNoErr)
            return frame.Err();
        frameKey = frame.Get()->key;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (PlaceIntoFrame(&ctx, frameKey, object->key, true) != lc::kNoErr)
        return kErrFrameRefused;
    // A failure here comes after the placing, so the object is already in the frame although the
    // answer is an error.
    return GetFrameContentRef(object, frameRef);
}

lc::ErrCode DeleteFrameContentRef(const SEGREF* ref)
{
    if (!ref) {
        // Two passes: the call with true runs only if the call with false succeeded.
        if (!DeleteSelFrameContent(false))
            return kErrFrameRefused;
        return DeleteSelFrameContent(true) ? lc::kNoErr : kErrFrameRefused;
    }
    const PageFrame frame(ref);
    if (frame.Err() != lc::kNoErr)
        return frame.Err();
    // An empty frame named by reference counts as done, whereas a selection with nothing to delete
    // is refused.
    if (frame.Get()->contentKey == -1)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (DeleteFrameContentRec(&ctx, frame.Get(), true) != lc::kNoErr)
        return kErrFrameRefused;
    frame.MarkChanged();
    InvalSegment(frame.Get());
    return lc::kNoErr;
}

lc::ErrCode DetachFrameContentRef(const SEGREF* ref)
{
    if (CurrentToolState() == kToolNoPub)
        return kErrNotAvailable;
    if (ref) {
        // The frame is checked before the selection changes.
        if (const PageFrame frame(ref); frame.Err() != lc::kNoErr)
            return frame.Err();
        PickPointerTool();
        // Locked a second time because the first lock ended with the if statement, before the tool
        // changed; the lookup may now give another result, so it is checked again. This lock ends
        // with the block, before the detaching below.
        const PageFrame frame(ref);
        if (frame.Err() != lc::kNoErr)
            return frame.Err();
        // The selection is made by hand: the flag in the record and the tool state must be set
        // together, because the detaching below works on the selection.
        frame.Get()->flags = static_cast<std::uint16_t>(frame.Get()->flags | kSegSelected);
        frame.MarkChanged();
        CurrentToolState() = kToolPointerSelection;
    }
    return DetachSelFrameContent(true, true) ? lc::kNoErr : kErrFrameRefused;
}

// The reference is checked first, then the offset, then the content, and nothing is written until
// all three have passed.
lc::ErrCode SetContentOffsetRef(const SEGREF* ref, std::int32_t x, std::int32_t y)
{
    const PageFrame frame(ref);
    if (frame.Err() != lc::kNoErr)
        return frame.Err();
    constexpr std::int32_t kMin = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int16_t>::max();
    if (x < kMin || x > kMax || y < kMin || y > kMax)
        return kErrBadValue;
    const FrameContentLock content(frame);
    if (!content.Get())
        return kErrNoObjectOfKey;
    SEGMENT* seg = frame.Get();
    // Both alignments must be 3 before AlignFrameContent runs, or it would not place the content
    // at the offset stored below.
    SetFrameVAlign(seg, kFrameAlignAtOffset);
    SetFrameHAlign(seg, kFrameAlignAtOffset);
    SetFrameContentOffset(seg,
                          ShortPoint(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
    // Redrawn here for the old position and again after the alignment for the new one.
    InvalSegment(seg);
    lc::ErrCode err = AlignFrameContent(content.Get(), seg);
    content.MarkChanged();
    frame.MarkChanged();
    InvalSegment(seg);
    return err == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
}

lc::ErrCode FitContentToFrameRef(const SEGREF* ref, std::int32_t mode)
{
    if (mode < 0 || mode > 2)
        return kErrBadValue;
    PageFrame frame(ref);
    if (frame.Err() != lc::kNoErr)
        return frame.Err();
    if (frame.Get()->contentKey == -1)
        return kErrNoObjectOfKey;
    {
        // Only a test that the content can be locked; the lock is dropped at the end of the block,
        // before the refit.
        const FrameContentLock content(frame);
        if (!content.Get())
            return kErrNoObjectOfKey;
    }
    // The mode is lent to the frame for one refit. With an own option of 0 and mode 2, the record
    // holds 2 during the call and 0 again afterwards.
    const std::uint8_t own = GetFrameFit(frame.Get());
    SetFrameFit(frame.Get(), static_cast<std::uint8_t>(mode));
    frame.Get()->frameFlags = static_cast<std::uint16_t>(frame.Get()->frameFlags | kFrameRefit);
    InvalSegment(frame.Get());
    const lc::ErrCode err = RefitFrameContent(frame.Slot(), nullptr, nullptr, 0);
    // The refit works through the slot and may leave it null; then there is no record to restore,
    // mark or redraw.
    if (frame.Get()) {
        SetFrameFit(frame.Get(), own);
        frame.MarkChanged();
        InvalSegment(frame.Get());
    }
    return err == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
}

lc::ErrCode MoveFrameRef(const SEGREF* ref, std::int32_t dx, std::int32_t dy)
{
    PageFrame frame(ref);
    if (frame.Err() != lc::kNoErr)
        return frame.Err();
    // Both corners of the moved bounds must stay on the pasteboard: no coordinate wraps.
    const ShortRect bounds = frame.Get()->bounds;
    const ShortRect inner = PasteboardLessMargins();
    // Added in 64 bits, so that a huge dx cannot overflow. A right edge of 15000 moved by 20000
    // gives 35000 and is compared as such; in 16 bits it would be -30536.
    const std::int64_t left = std::int64_t{bounds.left} + dx;
    const std::int64_t right = std::int64_t{bounds.right} + dx;
    const std::int64_t top = std::int64_t{bounds.top} + dy;
    const std::int64_t bottom = std::int64_t{bounds.bottom} + dy;
    if (left < inner.left || right > inner.right || top < inner.top || bottom > inner.bottom)
        return kErrBadValue;
    InvalSegment(frame.Get());
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const lc::ErrCode err = MoveFrameWithContent(
        frame.Slot(), ShortPoint(static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)),
        &ctx, false);
    if (frame.Get()) {
        frame.MarkChanged();
        InvalSegment(frame.Get());
    }
    return err == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
}

// The rectangle is checked before the frame, so a bad one answers kErrBadValue even when the
// reference is bad too.
lc::ErrCode SetFrameBoundsRef(const SEGREF* ref, const std::int32_t rect[4])
{
    if (!rect)
        return kErrBadValue;
    ShortPoint topLeft{};
    ShortPoint bottomRight{};
    // Unlike CreateFrameByRect, the corners must be in order and apart: equal left and right edges
    // are refused.
    if (!OnPasteboard(rect[0], rect[1], &topLeft) ||
        !OnPasteboard(rect[2], rect[3], &bottomRight) || topLeft.h >= bottomRight.h ||
        topLeft.v >= bottomRight.v)
        return kErrBadValue;
    PageFrame frame(ref);
    if (frame.Err() != lc::kNoErr)
        return frame.Err();
    const ShortRect base(topLeft, bottomRight);
    InvalSegment(frame.Get());
    lc::ErrCode err = ResizeSegBase(frame.Get(), &base);
    // The content is fitted only to a base that was really resized; the marking and redrawing
    // below happen in either case, as long as the record is still held.
    if (err == lc::kNoErr) {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        err = FitFrameAfterChange(frame.Slot(), &ctx);
    }
    if (frame.Get()) {
        frame.MarkChanged();
        InvalSegment(frame.Get());
    }
    return err == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
}

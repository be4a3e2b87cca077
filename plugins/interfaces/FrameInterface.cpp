/*
 * Gives plug-ins the layout's frames through references. The calls that read or change a field of
 * a frame's record hand a small lambda to one shared page walk, which finds the frame again by the
 * reference's key on each call, so the position in the reference plays no part there. The calls
 * that create, fill, move or thread frames pass the references on to the store and the handlers,
 * some after a check of their own. The object keeps no state between calls; it lives from
 * MakeFrameInterface until Release, which deletes it whatever flags it is given.
 */
#include "plugins/interfaces/FrameInterface.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/FrameRefs.h"

#include "store/FrameOptions.h"
#include "store/FrameSelection.h"
#include "store/PubContext.h"
#include "store/Threads.h"

#include <new>
#include <utility>

namespace {

// Setters take this value as "do not touch the option"; getters put it in the output before the
// lookup, so a value read by a failed call can be handed back to a setter without changing
// anything.
constexpr std::uint8_t kLeave = 255;

// Runs `use` on the frame the reference names, found by its key among the current page's
// objects and marked changed when `use` answers true in *changed. 7209 for a null reference
// or an object that is no frame, 7272 when no object of the page has the key.
template <class Use>
lc::ErrCode WithFrame(const SEGREF* ref, Use use)
{
    if (!ref)
        return kErrBadValue;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it{};
    const std::int32_t key = ref->key;
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; seg = NextSegment(&it, 1)) {
        if (seg->key != key)
            continue;
        // The key has matched, so the search ends here in either case: an object that is no frame
        // keeps this 7209 and is not reported as missing.
        lc::ErrCode err = kErrBadValue;
        if (IsFrame(seg)) {
            bool changed = false;
            err = use(seg, &changed);
            // Marks the object the iterator stands on, so it has to come before EndSegIter. It
            // depends on the flag alone, not on the error `use` returned.
            if (changed)
                DirtyCurSegment(&it);
        }
        EndSegIter(&it);
        return err;
    }
    // A walk that broke off reports its own error; only a walk that ran to its end without the key
    // answers 7272.
    return it.error != lc::kNoErr ? it.error : kErrFrameNotLocked;
}

// Polygons keep their thread links in another part of the record than the other frame kinds, so
// the kind decides which member is read. The pointer leads into the segment itself and is meant
// for use while the walk stands on it.
const SEGREF* LinkOf(const SEGMENT* seg, bool next)
{
    if (GetSegKind(*seg) == kSegKindPolygon)
        return next ? &seg->polygon.nextLink : &seg->polygon.prevLink;
    return next ? &seg->box.nextLink : &seg->box.prevLink;
}

// Each method looks its frame up afresh, so a plug-in may keep a reference across calls as long as
// the object stays on the current page.
class ProgFrames final : public ObjectQueryIface {
public:
    void Release(std::int32_t) override { delete this; }

    // Runs the lookup with a lambda that does nothing: success alone means the key was found and
    // belongs to a frame. A null reference answers 0.
    std::int32_t IsFrameRef(const SEGREF* ref) override
    {
        return WithFrame(ref, [](SEGMENT*, bool*) { return lc::kNoErr; }) == lc::kNoErr ? 1 : 0;
    }

    // A refusal by the check and a failure of the change itself both answer 7269, so the caller
    // cannot tell them apart.
    lc::ErrCode MakeSelectionFrames() override
    {
        if (!CanChangeToFrame(nullptr))
            return kErrFrameRefused;
        return ChangeToFrame() == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
    }

    lc::ErrCode CreateFrame(const std::int32_t* rect, std::int16_t shape, SEGREF* out) override
    {
        return CreateFrameByRect(rect, shape, out);
    }
    lc::ErrCode StartTextInFrame(const SEGREF* ref) override { return StartTextInFrameRef(ref); }
    lc::ErrCode TypeTextInFrame(const SEGREF* ref, const char* text) override
    {
        return TypeTextInFrameRef(ref, text);
    }

    lc::ErrCode GetFrameContentKind(const SEGREF* ref, std::uint8_t* out) override
    {
        if (!out)
            return kErrBadValue;
        // Answers 0 for an empty frame, 2 for content flagged as not text and 1 for text. The
        // content key is tested first, so the flag of an empty frame is not looked at. On failure
        // *out keeps its old value.
        return WithFrame(ref, [&](SEGMENT* seg, bool*) {
            *out = seg->contentKey == -1                          ? std::uint8_t{0}
                   : (seg->frameFlags & kFrameContentNotText) ? std::uint8_t{2}
                                                                  : std::uint8_t{1};
            return lc::kNoErr;
        });
    }

    // Not the plain opposite of FrameHasContent: a key missing from the page answers 0 in both. A
    // null reference or an object that is no frame gives 7209 and answers 1 here, but 0 there.
    std::int32_t IsFrameEmpty(const SEGREF* ref) override
    {
        bool empty = true;
        const lc::ErrCode err = WithFrame(ref, [&](SEGMENT* seg, bool*) {
            empty = seg->contentKey == -1;
            return lc::kNoErr;
        });
        if (err == kErrFrameNotLocked)
            return 0;
        return err == lc::kNoErr && !empty ? 0 : 1;
    }

    // Answers 1 only when the lookup succeeded and the frame has a content key, so every failure
    // reads as no content.
    std::int32_t FrameHasContent(const SEGREF* ref) override
    {
        bool content = false;
        const lc::ErrCode err = WithFrame(ref, [&](SEGMENT* seg, bool*) {
            content = seg->contentKey != -1;
            return lc::kNoErr;
        });
        return err == lc::kNoErr && content ? 1 : 0;
    }

    lc::ErrCode GetFrameOption62(const SEGREF* ref, std::int32_t* out) override
    {
        if (!out)
            return kErrBadValue;
        *out = 0;
        return WithFrame(ref, [&](SEGMENT* seg, bool*) {
            *out = GetFrameProportional(seg) ? 1 : 0;
            return lc::kNoErr;
        });
    }
    lc::ErrCode SetFrameOption62(const SEGREF* ref, std::int32_t flag) override
    {
        // Has no "leave" value, unlike options 59 to 61: any nonzero flag, 255 included, sets the
        // option to 1, and the frame is marked changed even if it had that value already.
        return WithFrame(ref, [&](SEGMENT* seg, bool* changed) {
            SetFrameProportional(seg, flag ? 1 : 0);
            *changed = true;
            return lc::kNoErr;
        });
    }
    // Options 59, 60 and 61 differ only in the store function handed to GetOption or SetOption;
    // the lookup and the 255 rule live there.
    lc::ErrCode GetFrameOption59(const SEGREF* ref, std::uint8_t* out) override
    {
        return GetOption(ref, out, &GetFrameHAlign);
    }
    lc::ErrCode SetFrameOption59(const SEGREF* ref, std::uint8_t value) override
    {
        return SetOption(ref, value, &SetFrameHAlign);
    }
    lc::ErrCode GetFrameOption60(const SEGREF* ref, std::uint8_t* out) override
    {
        return GetOption(ref, out, &GetFrameVAlign);
    }
    lc::ErrCode SetFrameOption60(const SEGREF* ref, std::uint8_t value) override
    {
        return SetOption(ref, value, &SetFrameVAlign);
    }
    lc::ErrCode GetFrameOption61(const SEGREF* ref, std::uint8_t* out) override
    {
        return GetOption(ref, out, &GetFrameFit);
    }
    lc::ErrCode SetFrameOption61(const SEGREF* ref, std::uint8_t value) override
    {
        return SetOption(ref, value, &SetFrameFit);
    }

    lc::ErrCode GetFrameInsets(const SEGREF* ref, std::int32_t out[4]) override
    {
        if (!out)
            return kErrBadValue;
        return WithFrame(ref, [&](SEGMENT* seg, bool*) {
            // The store keeps insets as 16-bit values, so they are read into a local array and
            // widened. The caller's array is written only once the frame has been found.
            std::int16_t insets[4] = {};
            ::GetFrameInsets(seg, insets);
            for (int i = 0; i < 4; ++i)
                out[i] = insets[i];
            return lc::kNoErr;
        });
    }
    lc::ErrCode SetFrameInsets(const SEGREF* ref, const std::int32_t in[4]) override
    {
        if (!in)
            return kErrBadValue;
        // The frame is marked changed even when all four values are 255. Values should fit 16
        // bits, as the cast keeps no more than that.
        return WithFrame(ref, [&](SEGMENT* seg, bool* changed) {
            std::int16_t insets[4];
            for (int i = 0; i < 4; ++i)
                insets[i] = static_cast<std::int16_t>(in[i]);   // narrowed; 255 leaves
            ::SetFrameInsets(seg, insets);
            *changed = true;
            return lc::kNoErr;
        });
    }

    // The output comes first and the frame second, the reverse of the other getters.
    lc::ErrCode GetFrameContent(SEGREF* out, const SEGREF* f) override
    {
        return GetFrameContentRef(out, f);
    }
    lc::ErrCode PlaceInFrame(SEGREF* f, SEGREF* o) override { return PlaceInFrameRef(f, o); }
    lc::ErrCode DeleteFrameContent(const SEGREF* r) override { return DeleteFrameContentRef(r); }
    lc::ErrCode DetachFrameContent(const SEGREF* r) override { return DetachFrameContentRef(r); }
    lc::ErrCode SetContentOffset(const SEGREF* r, std::int32_t x, std::int32_t y) override
    {
        return SetContentOffsetRef(r, x, y);
    }
    lc::ErrCode FitContentToFrame(const SEGREF* r, std::int32_t m) override
    {
        return FitContentToFrameRef(r, m);
    }
    lc::ErrCode MoveFrame(const SEGREF* r, std::int32_t dx, std::int32_t dy) override
    {
        return MoveFrameRef(r, dx, dy);
    }
    lc::ErrCode SetFrameBounds(const SEGREF* r, const std::int32_t* rect) override
    {
        return SetFrameBoundsRef(r, rect);
    }

    lc::ErrCode GetThreadLink(const SEGREF* ref, SEGREF* out, std::int32_t next) override
    {
        if (!out)
            return kErrBadValue;
        return WithFrame(ref, [&](SEGMENT* seg, bool*) {
            // The link is copied and tested before *out is written, so a frame at the end of its
            // thread answers 7275 and leaves the caller's reference as it was.
            const SEGREF link = *LinkOf(seg, next != 0);
            if (!IsSegRefUsable(link))
                return kErrNoThreadLink;
            *out = link;
            return lc::kNoErr;
        });
    }

    // Both references must name frames of the current page. The store calls take the second one
    // first: frames A and B go in as (B, A), and with `reverse` set as (A, B).
    lc::ErrCode ThreadFrameRefs(SEGREF* first, SEGREF* second, std::int32_t reverse) override
    {
        if (!IsFrameRef(first) || !IsFrameRef(second))
            return kErrBadValue;
        if (reverse)
            std::swap(first, second);
        // Asked before anything is linked, so a refused pair stays as it is.
        if (CanThreadFrames(second, first, true, true) != lc::kNoErr)
            return kErrCannotThread;
        return ThreadFrames(second, first) == lc::kNoErr ? lc::kNoErr : kErrCannotThread;
    }

    // Here a null reference is no error: it means the selected frames. That case succeeds only if
    // the store also reports that it found something to remove.
    lc::ErrCode UnthreadFrame(SEGREF* ref) override
    {
        if (!ref) {
            bool found = false;
            if (RemoveSelFromThread(true, 0, false, &found) != lc::kNoErr || !found)
                return kErrFrameRefused;
            return lc::kNoErr;
        }
        if (!IsFrameRef(ref))
            return kErrBadValue;
        return RemoveFromThread(ref, 0, false, nullptr) == lc::kNoErr ? lc::kNoErr : kErrFrameRefused;
    }

private:
    // Private, so that outside code can end the object only through Release. The class is final,
    // so `delete this` there runs the right destructor although the base's is not virtual.
    ~ProgFrames() = default;
    friend ObjectQueryIface* MakeFrameInterface();

    // FIXME(plug-in interfaces): the move and bounds slots wait for the object information
    // interface.
    static lc::ErrCode Unbuilt() { return kErrNotSupported; }

    static lc::ErrCode GetOption(const SEGREF* ref, std::uint8_t* out,
                                 std::uint8_t (*get)(const SEGMENT*))
    {
        if (!out)
            return kErrBadValue;
        *out = kLeave;
        return WithFrame(ref, [&](SEGMENT* seg, bool*) {
            *out = get(seg);
            return lc::kNoErr;
        });
    }
    // The frame is looked up even when the value is 255, so a bad reference still gets its error;
    // the option and the changed mark are then left alone.
    static lc::ErrCode SetOption(const SEGREF* ref, std::uint8_t value,
                                 void (*set)(SEGMENT*, std::uint8_t))
    {
        return WithFrame(ref, [&](SEGMENT* seg, bool* changed) {
            if (value != kLeave) {
                set(seg, value);
                *changed = true;
            }
            return lc::kNoErr;
        });
    }
};

}  // namespace

ObjectQueryIface* MakeFrameInterface()
{
    return new (std::nothrow) ProgFrames;
}

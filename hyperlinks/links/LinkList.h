// The link list of the current publication: a frame for every followable hyperlink source of
// the page in view, rebuilt when the page or the tool changes, hit-tested and followed by the
// hand tool; and going to a link's destination: a page object (its page turned to, with the
// page-turn events 41 and 42), or a URL (handed to the web browser).
//
//   RefreshHyperlinkState();                 // the hand tool was chosen, the page turned
//   if (HitLinkFrame(pagePoint)) FollowHitLink(&toolState);
#pragma once

#include "hyperlinks/links/LinkFrames.h"

#include "platform/base/ErrCode.h"

#include <memory>
#include <vector>

// Plug-in event 92: a hyperlink is about to be followed (its item id); an answer vetoes.
inline constexpr std::int32_t kEventFollowHyperlink = 92;

// The results of a jump (ShowLinkJumpError turns them into alerts).
inline constexpr lc::ErrCode kJumpNoMemory = 1;
inline constexpr lc::ErrCode kJumpNoTextBlock = 3;
inline constexpr lc::ErrCode kJumpNotFound = 4;
inline constexpr lc::ErrCode kJumpLayerHidden = 5;
inline constexpr lc::ErrCode kJumpOnMaster = 6;
inline constexpr lc::ErrCode kJumpOpenFailed = 9;

// Shows the alert of a jump's result and answers its first string id: 4-8 their own alerts,
// 9 none (answered as 9), every other code 7555.
lc::ErrCode ShowLinkJumpError(lc::ErrCode code);

class PubLinkList {
public:
    // The frames of the current page's objects that link to an anchor or a URL.
    lc::ErrCode Build();
    void Reset() { m_frames.clear(); m_current = -1; }
    // The frames from the last to the first; the first hit becomes the current frame.
    [[nodiscard]] bool HitTest(ShortPoint point);
    [[nodiscard]] const LinkFrame* Current() const;
    [[nodiscard]] std::size_t Count() const { return m_frames.size(); }
    [[nodiscard]] const LinkFrame& At(std::size_t i) const { return *m_frames[i]; }

    bool showFrames = true;
    bool suppressed = false;

private:
    std::vector<std::unique_ptr<LinkFrame>> m_frames;
    std::int32_t m_current = -1;
};

// The current publication's list (made on first use); null without a current publication.
[[nodiscard]] PubLinkList* CurrentLinkList();
void ForgetLinkList(std::uint32_t store);
// The list a publication object owns from its making to its end (0: none could be made); while
// it lives, CurrentLinkList answers it for that publication.
[[nodiscard]] std::uint32_t CreatePubLinkList();
void DeletePubLinkList(std::uint32_t handle);

// Rebuilds the current publication's list; an error is shown and answered. Nothing while
// suppressed (page switching and the layer commands suppress it around their work).
lc::ErrCode RefreshHyperlinkState();
void SetHyperlinkRefreshSuppressed(bool on);
// The current list's frames drawn as outlines on the current drawing device (within a paint).
void DrawLinkFrames();
// HitTest of the current list at a page point.
[[nodiscard]] bool HitLinkFrame(ShortPoint point);

// A press on a frame followed until the button is released: `poll` gives the pointer's page
// point while the button is down (false once it is up), `invert` inverts the frame on the
// screen (twice puts it back). The frame is inverted while the pointer is inside it and put
// back at the release; true when the button came up inside (or was up before the first poll).
using LinkPressPoll = bool (*)(ShortPoint* pagePoint, void* context);
using LinkFrameInvert = void (*)(const LinkFrame& frame, void* context);
[[nodiscard]] bool TrackPressOnFrame(const LinkFrame& frame, LinkPressPoll poll,
                                     LinkFrameInvert invert, void* context);
// TrackPressOnFrame on the current list's current frame; false without one.
[[nodiscard]] bool TrackLinkPress(LinkPressPoll poll, LinkFrameInvert invert, void* context);
// Follows the frame the last hit test found: event 92 (a veto ends with 0), then its
// destination. A result other than 0 is shown (ShowLinkJumpError) and answered.
lc::ErrCode FollowHitLink();

// Goes to a page object: 4 when no page holds it, 5 when its layer is hidden, 6 on a master
// page; its page turned to with the page-turn events (a veto of event 41 is no error), and,
// as the online preferences ask by default, the object then selected alone and the view
// centred on it.
[[nodiscard]] lc::ErrCode GoToObjectDestination(std::int32_t key);

// Goes to a text anchor, the marker `markerId` of the story: 4 when the story or the marker
// is not there or its text is on no page; the page showing it turned to (a veto of event 41
// is no error) and the text tool's caret put just after the marker.
[[nodiscard]] lc::ErrCode GoToTextDestination(std::int32_t storyId, std::int32_t markerId);

// The destination's target, a text anchor ({33, story, marker id}) or a page object.
[[nodiscard]] lc::ErrCode GoToDestinationOf(const LinkRef& target);

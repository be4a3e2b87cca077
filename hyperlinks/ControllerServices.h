// The controller's part of the hyperlinks table: frame content handed over with its hyperlinks,
// the state words the publication store sets around its work (the hold, link-id tracking, the
// question asked once per operation), grouping, the check of the items against the markers of
// the stories, and the link list each publication object owns.
//
//   HyperlinkServices t = NeutralHyperlinks();
//   InstallControllerServices(&t);
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

struct HyperlinkServices;
struct SEGMENT;

// Fills the table's hyperContentConsent, hyperContentRemoveItem, resetHyperlinkPending,
// setLinkIdTracking, setHyperContentHold, rebindPublicationHyperlinks, selectHyperContentPub,
// prepareGroupHyperlinks, resetHyperlinkMarks, mergeGroupHyperlinks, createLinkList,
// deleteLinkList, updateStoryLinksOnBlockDelete and notifyStoryEditorOpened.
void InstallControllerServices(HyperlinkServices* table);

// Content put into a frame (intoFrame) or taken out of it, the hyperlink, destination and STOR
// items handed over in that order: into the frame, a class that both carry loses the content's
// item (asked first unless noAsk; any answer but OK gives 25003), a class only the content
// carries moves to the frame with its moved flag set; out of the frame, the moved items go
// back to the content.
[[nodiscard]] lc::ErrCode HandFrameItems(HcmContext* context, const LinkRef& content,
                                         const LinkRef& frame, bool intoFrame, bool noAsk);

// Every item visited once: a text-anchored item whose marker is no longer in its story is
// removed (kept in the removed list, so that an undo finds it). A story that cannot be read, and
// every text anchor while text is being typed (tool states 3 and 5), counts as holding its
// markers; object sources are keys that stay with their objects. The number removed.
std::uint32_t VerifyItems(HcmContext* context);

[[nodiscard]] bool IsLinkIdTrackingOn();
// While held, the page lists may be closed: nothing that reads them runs.
[[nodiscard]] bool IsHyperContentHeld();
// The question before a destination is deleted is asked once in an operation: set when it
// was, cleared by resetHyperlinkPending before an operation that may delete several.
[[nodiscard]] bool WasDeletionAsked();
void SetDeletionAsked();

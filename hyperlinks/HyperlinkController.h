// The hyper-content of the open publications: one context per publication store, loaded from
// its file when it opens, saved into it with the publication, and the table of services the
// publication store and the text code ask of the hyperlinks (store/services/HyperlinkServices.h).
#pragma once

#include "hyperlinks/HyperContent.h"
#include "hyperlinks/NavigationHistory.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <vector>

// Registers the hyperlinks table and program interface 107. Called once at start-up.
[[nodiscard]] lc::ErrCode RegisterHyperlinkServices();

// The context of the publication store, made when `create` and there is none; null otherwise.
[[nodiscard]] HcmContext* ContextOf(HSTORE store, bool create);
// The current publication's context (made on first use); null without a current publication.
[[nodiscard]] HcmContext* CurrentContext();
// Every item on the source, destinations and hyperlinks alike.
[[nodiscard]] std::vector<std::uint32_t> ItemsOn(const HcmContext& context, const LinkRef& source);
// Drops the context of the store, without saving, and its link list.
void ForgetContext(HSTORE store);

// The current publication's hyper-content read from its file into a fresh context: 0, the
// no-hyper-content code 25407, or the damage code (the items before the damage are kept and
// the stored stream is left as it is by every save).
[[nodiscard]] lc::ErrCode LoadCurrentHyperContent();
// The current publication's hyper-content written into its file.
[[nodiscard]] lc::ErrCode SaveCurrentHyperContent();

// The current publication's navigation history; null when it has none.
[[nodiscard]] NavigationHistory* CurrentHistory();
// The current place as a history position: the current page record's id, bit 31 for a master.
[[nodiscard]] std::int32_t CurrentHistoryPosition();
// Layout > Back (forward false) and Forward: the page left for the one before (after) it in
// the history, unless a listener of event 41 vetoes. 0 also when there is nowhere to go.
lc::ErrCode StepHistory(bool forward, std::int16_t* toolState);
[[nodiscard]] bool CanStepHistory(bool forward);
// Pages or master pages were removed: nothing may lead to them any more.
void ClearCurrentHistory();

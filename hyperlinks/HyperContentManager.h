// The hyper-content manager: clients registered under a class code and a name, and the
// operations they make on the current publication's items (program interface 107,
// platform/plugmgr/HyperContentInterface.h).
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/plugmgr/HyperContentInterface.h"

// Registers the manager as interface 107.
void RegisterHyperContentManager();
// At the end of the program: every client deleted (its release callback called) and
// interface 107 withdrawn.
void EndHyperContentManager();

// The manager's operations, for the program's own components and tests.
[[nodiscard]] lc::ErrCode CreateClient(std::uint32_t classCode, const char* name,
                                       LCHcmReleaseCallback release, LCHcmClient** out);
[[nodiscard]] lc::ErrCode DeleteClient(std::uint32_t classCode, const char* name);
[[nodiscard]] const LCHcmClientInterface& ClientInterface();

// Creates an item in `context` from the request (the steps of a client's createItem):
// 25503 for an unset kind or a hyperlink without a target, 25505 for a source that cannot
// carry the kind, 25504 for a hyperlink on a source that already carries one, 25500 for a
// name taken. A destination made for an existing hyperlink is
// linked with it and the hyperlink placed right after it.
[[nodiscard]] lc::ErrCode CreateItemIn(HcmContext* context, const LCItemRequest& request,
                                       std::uint32_t* id);

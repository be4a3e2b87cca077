/*
 * Holds the one current state in a function-local static, built on first use, which readers,
 * change scopes and whole-block copies all share.
 */
#include "store/PageRecords.h"

#include <cstring>

namespace {

DocumentState& State()
{
    static DocumentState state{};
    return state;
}

}  // namespace

const DocumentState& CurrentPub()
{
    return State();
}

CurrentPubChange::CurrentPubChange() : m_state(State()) {}

void SaveDocumentState(std::uint8_t* block)
{
    if (block)
        std::memcpy(block, &State(), sizeof(DocumentState));
}

void LoadDocumentState(const std::uint8_t* block)
{
    if (block)
        std::memcpy(static_cast<void*>(&State()), block, sizeof(DocumentState));
}

void MoveDocumentState(std::uint8_t* leave, const std::uint8_t* enter)
{
    // Saving comes first, because loading overwrites the only live copy.
    SaveDocumentState(leave);
    if (enter != leave)
        LoadDocumentState(enter);
}

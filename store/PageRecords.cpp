#include "store/PageRecords.h"

namespace {

CurrentPubGlobals& State()
{
    static CurrentPubGlobals state{};
    return state;
}

}  // namespace

const CurrentPubGlobals& CurrentPub()
{
    return State();
}

CurrentPubChange::CurrentPubChange() : m_state(State()) {}

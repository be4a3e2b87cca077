/*
 * Keeps one process-wide copy of the hook table, replaced whole on registration and read by const
 * reference.
 */
#include "store/SegmentServices.h"

namespace {

SegmentServiceHooks& HookTable()
{
    static SegmentServiceHooks table{};
    return table;
}

}  // namespace

void RegisterSegmentServiceHooks(const SegmentServiceHooks* hooks)
{
    HookTable() = hooks ? *hooks : SegmentServiceHooks{};
}

const SegmentServiceHooks& GetSegmentServiceHooks()
{
    return HookTable();
}

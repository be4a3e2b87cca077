// Scope guards of the store's own handles: a list handle closed and a walk ended on every way
// out of a scope.
//
//   HSTORELIST list = 0;
//   if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr) return err;
//   ListCloser closer(list);
//   SEGITER it;
//   SegWalkEnder ender(&it);
//   for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; ...) ...
//
// A list closed this way is closed quietly: whatever was changed through it was marked before,
// and a failed close of a list loses nothing written.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

class ListCloser {
public:
    explicit ListCloser(HSTORELIST list = 0) : m_list(list) {}
    ~ListCloser()
    {
        if (m_list)
            lc::IgnoreCode(FSCloseList(m_list), "changes were marked before the close");
    }
    ListCloser(const ListCloser&) = delete;
    ListCloser& operator=(const ListCloser&) = delete;
    // Takes a handle opened after the guard was made.
    void Own(HSTORELIST list) { m_list = list; }

private:
    HSTORELIST m_list;
};

class SegWalkEnder {
public:
    explicit SegWalkEnder(SEGITER* it) : m_it(it) {}
    ~SegWalkEnder() { EndSegIter(m_it); }
    SegWalkEnder(const SegWalkEnder&) = delete;
    SegWalkEnder& operator=(const SegWalkEnder&) = delete;

private:
    SEGITER* m_it;
};

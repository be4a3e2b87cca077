// Dependents lists.
//
// Each entry is a link that sits on two chains: the list's chain, in the order of adding,
// and its listener's chain, one link per list the listener is on. Removing an entry takes
// it off the listener's chain at once (so a dying listener is never reached through it)
// and marks it retired; the link leaves the list's chain and is freed at once when no
// broadcast is walking the list, else when the outermost broadcast ends. A walking
// broadcast therefore never meets a freed link, and it stops at the link that was last
// when it began, so that entries added meanwhile wait for the next broadcast.
// Every broadcast keeps a frame on its stack; the list's destructor marks the frames, and a
// broadcast whose frame is marked returns without touching the list again.
#include "platform/toolbox/Dependents.h"

#include "platform/toolbox/Allocator.h"

#include <new>

namespace lc::toolbox {

struct DependentLink {
    Dependents* list;
    Dependent* listener;   // null for a callback entry
    DependentHandler handler;
    void* context;
    DependentCallback callback;
    DependentLink* next;             // the list's chain
    DependentLink* nextOfListener;   // the listener's chain
    bool retired;
};

struct Dependents::BroadcastFrame {
    BroadcastFrame* outer;
    bool listGone;
};

void Dependents::UnlinkFromListener(DependentLink* link)
{
    if (!link->listener)
        return;
    for (DependentLink** at = &link->listener->m_links; *at; at = &(*at)->nextOfListener) {
        if (*at == link) {
            *at = link->nextOfListener;
            break;
        }
    }
    link->nextOfListener = nullptr;
    link->listener = nullptr;
}

Dependent::~Dependent()
{
    while (m_links)
        m_links->list->Retire(m_links);
}

Dependents::Dependents() = default;

Dependents::~Dependents()
{
    for (BroadcastFrame* frame = m_frames; frame; frame = frame->outer)
        frame->listGone = true;
    DependentLink* link = m_head;
    while (link) {
        DependentLink* next = link->next;
        UnlinkFromListener(link);
        link->~DependentLink();
        Free(link);
        link = next;
    }
}

ErrCode Dependents::Add(Dependent* listener, DependentHandler handler)
{
    if (!listener || !handler)
        return Fail(kErrRefused);
    for (DependentLink* link = listener->m_links; link; link = link->nextOfListener) {
        if (link->list == this) {
            link->handler = handler;
            return kNoErr;
        }
    }
    return AddLink(listener, handler, nullptr, nullptr);
}

void Dependents::Remove(Dependent* listener)
{
    if (!listener)
        return;
    for (DependentLink* link = listener->m_links; link; link = link->nextOfListener) {
        if (link->list == this) {
            Retire(link);
            return;
        }
    }
}

ErrCode Dependents::AddCallback(void* context, DependentCallback callback)
{
    if (!callback)
        return Fail(kErrRefused);
    for (DependentLink* link = m_head; link; link = link->next)
        if (!link->retired && link->callback == callback && link->context == context)
            return kNoErr;
    return AddLink(nullptr, nullptr, context, callback);
}

void Dependents::RemoveCallback(void* context, DependentCallback callback)
{
    for (DependentLink* link = m_head; link; link = link->next) {
        if (!link->retired && link->callback == callback && link->context == context) {
            Retire(link);
            return;
        }
    }
}

void Dependents::Broadcast(const DependentMessage& message)
{
    BroadcastFrame frame{m_frames, false};
    m_frames = &frame;
    DependentLink* const last = m_tail;
    for (DependentLink* link = m_head; link; link = link->next) {
        if (!link->retired) {
            if (link->listener)
                link->handler(*link->listener, message);
            else
                link->callback(link->context, message);
            if (frame.listGone)
                return;
        }
        if (link == last)
            break;
    }
    m_frames = frame.outer;
    if (!m_frames && m_hasRetired)
        FreeRetired();
}

ErrCode Dependents::AddLink(Dependent* listener, DependentHandler handler, void* context,
                            DependentCallback callback)
{
    void* block = Allocate(sizeof(DependentLink));
    if (!block)
        return Fail(kErrNoMemory);
    auto* link = new (block)
        DependentLink{this, listener, handler, context, callback, nullptr, nullptr, false};
    if (listener) {
        link->nextOfListener = listener->m_links;
        listener->m_links = link;
    }
    if (m_tail)
        m_tail->next = link;
    else
        m_head = link;
    m_tail = link;
    ++m_count;
    return kNoErr;
}

void Dependents::Retire(DependentLink* link)
{
    if (link->retired)
        return;
    UnlinkFromListener(link);
    link->retired = true;
    --m_count;
    m_hasRetired = true;
    if (!m_frames)
        FreeRetired();
}

void Dependents::FreeRetired()
{
    DependentLink* previous = nullptr;
    DependentLink* link = m_head;
    while (link) {
        DependentLink* next = link->next;
        if (link->retired) {
            if (previous)
                previous->next = next;
            else
                m_head = next;
            if (m_tail == link)
                m_tail = previous;
            link->~DependentLink();
            Free(link);
        } else {
            previous = link;
        }
        link = next;
    }
    m_hasRetired = false;
}

}  // namespace lc::toolbox

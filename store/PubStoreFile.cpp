// The store of an open publication as an object (PubStoreFile.h).
//
// An entry is valid from a successful construction on; its error word stays 0 until a
// callback cannot be listed. While the word is 0 and a store is held, flushes and the close
// reach every dependent; ClosePubStoreFile is the one way the store is forgotten, and only
// the open-publication list's replace puts another store in.
#include "store/PubStoreFile.h"

#include <cstring>

namespace {

std::uint32_t NextEntryId()
{
    static std::uint32_t last = 0;
    if (++last == 0)   // never 0: a reference holding 0 names no entry
        ++last;
    return last;
}

PubStoreOpenProc& OpenProc()
{
    static PubStoreOpenProc open = &FSOpenStore;
    return open;
}

// The retry mode a store's answer asks for, or -1 when the answer ends the loop.
int RetryModeFor(lc::ErrCode answer)
{
    switch (answer) {
    case kErrStoreCheckpointPending:
        return 1;
    case kErrStoreFileReadOnly:
    case kErrStoreFileInUse:
        return 2;
    default:
        return -1;
    }
}

}  // namespace

void InitGenericStoreDesc(STOREDESC* desc)
{
    if (!desc)
        return;
    std::memset(desc, 0, sizeof *desc);
    desc->signature = kStoreSignature;
    desc->formatWord = kGenericStoreFormatWord;
}

PubStoreOpenProc SetPubStoreOpenProc(PubStoreOpenProc open)
{
    const PubStoreOpenProc before = OpenProc();
    OpenProc() = open ? open : &FSOpenStore;
    return before;
}

PubStoreFile::PubStoreFile(HSTORE store) : m_store(store), m_id(NextEntryId())
{
    if (store == 0)
        FailWith(kErrPubStoreNoHandle);
    else if (!m_notifier.IsConstructed())
        FailWith(kErrPubStoreNotifier);
}

PubStoreFile::PubStoreFile(const _FILESPEC& spec, std::int16_t modeFlag) : m_id(NextEntryId())
{
    STOREDESC desc;
    InitGenericStoreDesc(&desc);
    const std::int16_t asCopy = modeFlag != 0 ? 1 : 0;
    std::int16_t retryMode = 0;
    lc::ErrCode answer = lc::kNoErr;
    for (int attempt = 0; attempt < kPubStoreOpenAttempts; ++attempt) {
        HSTORE store = 0;
        std::uint16_t formatWord = 0;
        answer = OpenProc()(&spec, retryMode, asCopy, &desc, &store, &formatWord);
        if (answer == lc::kNoErr) {
            m_store = store;
            break;
        }
        const int next = RetryModeFor(answer);
        if (next < 0)
            break;
        retryMode = static_cast<std::int16_t>(next);
    }
    if (answer != lc::kNoErr) {
        FailWith(answer);
        return;
    }
    if (!m_notifier.IsConstructed()) {
        // The store was opened for this entry alone: nobody else would close it.
        lc::IgnoreCode(FSCloseStore(m_store, 1), "nothing was changed through it");
        m_store = 0;
        FailWith(kErrPubStoreNotifier);
    }
}

PubStoreFile::~PubStoreFile() = default;

void PubStoreFile::FailWith(lc::ErrCode code)
{
    if (m_errorWord == lc::kNoErr)
        m_errorWord = code;
    FailConstruction(code);
}

bool PubStoreFile::RaiseUseCount()
{
    if (m_useCount == INT16_MAX)
        return false;
    ++m_useCount;
    return true;
}

void PubStoreFile::LowerUseCount()
{
    if (m_useCount > 0)
        --m_useCount;
}

void PubStoreFile::FlushPubStoreFile()
{
    if (m_errorWord == lc::kNoErr && m_store != 0)
        m_notifier.Broadcast(kPubStoreMessage);
}

void PubStoreFile::ClosePubStoreFile()
{
    if (m_errorWord != lc::kNoErr || m_store == 0)
        return;
    m_notifier.Broadcast(kPubStoreMessage);
    m_store = 0;
}

std::int16_t PubStoreFile::IsPubStoreModified() const
{
    if (m_errorWord != lc::kNoErr || m_store == 0)
        return 0;
    return FSHasChanges(m_store) != 0 ? 1 : 0;
}

lc::ErrCode PubStoreFile::AddStoreCallback(void* context,
                                           lc::toolbox::DependentCallback procedure)
{
    if (m_errorWord != lc::kNoErr)
        return m_errorWord;
    if (lc::ErrCode err = m_notifier.AddCallback(context, procedure); err != lc::kNoErr)
        m_errorWord = err;
    return m_errorWord;
}

lc::ErrCode PubStoreFile::AddStoreDependent(lc::toolbox::Dependent* object,
                                            lc::toolbox::DependentHandler handler)
{
    return m_notifier.Add(object, handler);
}

// A printer description compiled for a test and held locked for its queries.
#pragma once

#include "print/PPDData.h"
#include "print/PPDParser.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Selects the constructor that compiles from disk; a bare string is taken as the description's
// text.
struct File {
    std::filesystem::path path;
};

// A compiled description held locked for the test's queries.
class Compiled {
public:
    // A refusal is not a test failure here: it stays in err and found for the test to examine, and
    // with no block the view stays empty.
    explicit Compiled(const std::string& text, const std::string& fileName = "")
    {
        err = CompilePPDImage(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              fileName.c_str(), &m_block, &found);
        Lock();
    }
    explicit Compiled(const File& file)
    {
        err = CompilePPD(file.path.c_str(), &m_block, &found);
        Lock();
    }
    ~Compiled()
    {
        if (m_block) {
            // The block is unlocked before it is disposed of, undoing Lock; after a refusal there
            // is nothing to release.
            EXPECT_EQ(VMUnlockHandle(m_block), lc::kNoErr);
            EXPECT_EQ(VMDisposeHandle(m_block), lc::kNoErr);
        }
    }
    // A copy would hold the same handle, and both destructors would unlock and dispose of it.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    std::string Str(std::uint32_t offset) const
    {
        const char* s = PPDString(view, offset);
        return s ? s : "<none>";
    }
    std::string Default(std::int16_t id) const
    {
        PPDITEM item{};
        if (GetPPDDefaultChoice(view, id, &item) != lc::kNoErr)
            return "<absent>";
        return Str(item.name);
    }
    std::string Choice(std::int16_t id, const char* name, bool byTranslation = false) const
    {
        PPDVALUE value{};
        if (FindPPDChoice(view, id, byTranslation, name, &value) != lc::kNoErr)
            return "<absent>";
        return Str(value.value);
    }
    std::string Plain(std::int16_t id, std::uint16_t index = 0) const
    {
        PPDVALUE value{};
        if (GetPPDValue(view, id, index, &value) != lc::kNoErr)
            return "<absent>";
        return Str(value.value);
    }
    // "name/translation" of each item of a list.
    std::vector<std::string> Items(std::int16_t listId) const
    {
        // An unknown list and one without items both come back empty.
        std::vector<std::string> out;
        PPDLIST list{};
        if (GetPPDList(view, listId, &list) != lc::kNoErr)
            return out;
        for (std::uint16_t i = 0; i < list.count; ++i) {
            PPDITEM item{};
            EXPECT_EQ(GetPPDListItem(view, listId, i, &item), lc::kNoErr);
            out.push_back(Str(item.name) + "/" + Str(item.translation));
        }
        return out;
    }

    lc::ErrCode err = lc::kNoErr;
    PPDDiagnostics found;
    // Points into the locked block, so it is valid only while this object lives; the helpers
    // return copies.
    PPDView view;

private:
    void Lock()
    {
        if (!m_block)
            return;
        void* data = nullptr;
        // Fatal gtest assertions need a function returning void, which a constructor is not, so
        // the locking has its own method.
        ASSERT_EQ(VMLockHandle(m_block, &data), lc::kNoErr);
        view = {static_cast<const std::uint8_t*>(data), VMGetHandleSize(m_block)};
    }
    HGLOBAL m_block = 0;
};

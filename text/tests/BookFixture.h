// A book of publication files for the text folder's tests and benchmarks: a temporary folder of
// its own with a defaults store the publications share, publications of letter-size pages built
// into files of the folder, and the book list of the current publication naming files of it.
//
//   booktest::BookFolder folder;
//   ASSERT_EQ(folder.Open("booklist"), lc::kNoErr);
//   PubFixture b;
//   ASSERT_EQ(folder.BuildPub(b, "b.g65", 4), lc::kNoErr);
//   ... its contents, OpenPageLists, b.SaveToFile(), SavePageRecord ...
//   ASSERT_EQ(booktest::MakeBookList({folder.PathOf("a.g65"), folder.PathOf("b.g65")}),
//             lc::kNoErr);
//   folder.Close();   // after the publications are closed
#pragma once

#include "text/BookList.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace booktest {

class BookFolder {
public:
    BookFolder() = default;
    BookFolder(const BookFolder&) = delete;
    BookFolder& operator=(const BookFolder&) = delete;
    ~BookFolder() { Close(); }

    // The folder `<temp>/<stem>_<process id>`, made empty, and the defaults store.
    [[nodiscard]] lc::ErrCode Open(const std::string& stem)
    {
        m_folder = std::filesystem::temp_directory_path() /
                   (stem + "_" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        if (!std::filesystem::create_directories(m_folder, ec) || ec)
            return lc::Fail(lc::kErrRefused);
        STOREDESC desc;
        if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
            return err;
        const lc::ErrCode created = FSCreateStore(&desc, &m_defaults);
        FreeStoreDesc(&desc);
        return created;
    }

    // Closes the defaults store and removes the folder with its files.
    void Close()
    {
        if (m_defaults)
            lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
        m_defaults = 0;
        if (!m_folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_folder, ec);
            m_folder.clear();
        }
    }

    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }
    HSTORE Defaults() const { return m_defaults; }

    // A publication of `pages` pages in the file `name`, current, on the
    // folder's defaults store, with letter-size pages so that renumbering the book can apply
    // the page setup. Its page lists are not open yet.
    [[nodiscard]] lc::ErrCode BuildPub(PubFixture& pub, const std::string& name, int pages) const
    {
        if (lc::ErrCode err = pub.BuildPaged({.options = 0,
                                              .pages = pages - 1,
                                              .path = PathOf(name),
                                              .defaults = m_defaults});
            err != lc::kNoErr)
            return err;
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{-12240, -7920, 0, 7920};
        change->settings.rightPage = ShortRect{0, -7920, 12240, 7920};
        change->settings.leftMargins = ShortRect{-11160, -6840, -1440, 6840};
        change->settings.rightMargins = ShortRect{1440, -6840, 11160, 6840};
        return lc::kNoErr;
    }

private:
    std::filesystem::path m_folder;
    HSTORE m_defaults = 0;
};

// The file spec of `path` as a book list holds it: read from the file when it is a
// publication, else (a missing or damaged file, or the current publication's own file, which
// is open) a publication's spec made from the path alone.
[[nodiscard]] inline lc::ErrCode BookFileSpec(const std::string& path, _FILESPEC* spec)
{
    *spec = _FILESPEC{};
    if (MakeBookFileSpec(path.c_str(), spec) == lc::kNoErr)
        return lc::kNoErr;
    *spec = _FILESPEC{};
    if (lc::ErrCode err = VMMakeFileSpec(spec, path.c_str(), VMMakeFileType("G65"));
        err != lc::kNoErr)
        return err;
    spec->mark = kFileSpecMark;
    return lc::kNoErr;
}

// The book list of the current publication, naming the files `paths` in order (see
// BookFileSpec); its id in `id` when asked.
[[nodiscard]] inline lc::ErrCode MakeBookList(const std::vector<std::string>& paths,
                                              std::int16_t* id = nullptr)
{
    std::int16_t made = -1;
    if (lc::ErrCode err = NewStoreList(CurrentPub().store, kBookListType, &made);
        err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, made, 1, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (const std::string& path : paths) {
        _FILESPEC spec{};
        if ((err = BookFileSpec(path, &spec)) != lc::kNoErr ||
            (err = InsertBookEntry(list, -2, &spec)) != lc::kNoErr)
            break;
    }
    if (const lc::ErrCode closed = CloseStoreList(&list); err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr)
        return err;
    CurrentPubChange()->settings.bookListId = made;
    if (id)
        *id = made;
    return lc::kNoErr;
}

// Closes `pub` (a publication built by BuildPub that may still be current), its page records
// saved first while it is current.
inline void ClosePub(std::unique_ptr<PubFixture>& pub)
{
    std::int16_t state = 6;
    if (pub && CurrentPub().store == pub->Store())
        lc::IgnoreCode(SavePageRecord(&state), "test teardown");
    pub.reset();
}

}   // namespace booktest

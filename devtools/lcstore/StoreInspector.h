// What the developer's store inspector lcstore does, as a library its program and tests share:
// read the store stream of a file without ever opening the file for writing, open the store it
// holds from memory, and list its lists, dump a record, or check it.
//
//   std::vector<std::uint8_t> image;
//   if (ReadStoreStream("brochure.g65", &image) != lc::kNoErr) ...;
//   InspectedStore store;
//   if (OpenInspectedStore(image, "brochure.g65", StoreRoot::LastSave, &store) == lc::kNoErr) {
//       for (const ListSummary& list : GetListSummaries(store)) ...;
//       CloseInspectedStore(&store);
//   }
#pragma once

#include "store/Integrity.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Reads the whole "Leafcraft" stream of the compound file at `path` through the storage
// callbacks, opened read-only. The storage callbacks' codes pass up (16406: not a compound
// file or no store stream; 16418: in use); kErrRefused for a null path or out. *image is
// empty after a failure.
[[nodiscard]] lc::ErrCode ReadStoreStream(const char* path, std::vector<std::uint8_t>* image);

// Which of a file's states to open: its last real save, or its newest state (the intermediate
// commit when the file holds one).
enum class StoreRoot { LastSave, Newest };

struct InspectedStore {
    HSTORE store = 0;
    bool hasCheckpoint = false;   // the file holds an intermediate commit
};

// Opens the store that `image` holds, as the file `path` names it, from memory: the storage
// callbacks are switched to a table that serves the image while the store is read, and
// restored before this returns, so nothing can reach the file. The file's own record-type
// table is taken as it is; a store of the other byte order is refused (kErrStoreForeignOrder).
// The store library's codes pass up: kErrStoreNotStore, kErrStoreDamaged,
// kErrStoreNewerLayout ...; kErrRefused for a null out. On failure out->store is 0.
[[nodiscard]] lc::ErrCode OpenInspectedStore(const std::vector<std::uint8_t>& image,
                                             const char* path, StoreRoot root,
                                             InspectedStore* out);
// Closes the store, dropping nothing anyone could keep. A store of 0 is ignored.
void CloseInspectedStore(InspectedStore* store);

struct ListSummary {
    std::int16_t id = 0;
    std::uint8_t type = 0;
    std::uint16_t recordSize = 0;
    std::uint32_t count = 0;
};

// Every list of the store, by id.
std::vector<ListSummary> GetListSummaries(const InspectedStore& store);

// Writes the store's format word, root list and one line per list.
void PrintLists(const InspectedStore& store, std::ostream& out);

// Writes record `index` of list `listId` in hex, 16 bytes a line with their printable
// characters. kErrStoreNoList / kErrStoreNoElement when there is no such list or record.
[[nodiscard]] lc::ErrCode PrintRecord(const InspectedStore& store, std::int16_t listId,
                                      std::int32_t index, std::ostream& out);

// What a check found in one state of the file.
struct CheckFindings {
    std::vector<std::string> problems;
};

// The id problems of `count` records of `recordSize` bytes of an id-carrying type, one line
// each: two records of the list sharing an id, or a record whose id (its last four bytes,
// little-endian) is one the store never issues (-15..0). Nothing for records under 4 bytes.
std::vector<std::string> FindIdProblems(const ListSummary& list, const std::uint8_t* records);

// Checks an open store: the library's own verdict (a store that fails its state check),
// each list's record size against the catalogue of its format word (when it is one of ours),
// and the ids of id-carrying types: unique within their list and never one of the ids the
// store does not issue (-15..0).
CheckFindings CheckInspectedStore(const InspectedStore& store);

// What the integrity pass of the page-object model (store/Integrity.h) found in the
// publication an open store holds.
struct PubCheckFindings {
    bool isPublication = false;    // the root list holds a state record: the pass ran
    lc::ErrCode error = lc::kNoErr;   // the store could not be read to the end
    IntegritySummary summary;
    std::vector<IntegrityFault> faults;
};

// Runs the integrity pass over the publication of an open store, from the list ids of the
// state record in its root list. A store whose root list is no list of state records holds no
// publication: isPublication false, nothing checked; so is a store of any format word but
// 0x8632, whose records the pass would misread.
PubCheckFindings CheckInspectedPub(const InspectedStore& store);

// One fault as one line: "frame-content-missing: list 3, record 0, key 7: its content key ...".
std::string DescribeIntegrityFault(const IntegrityFault& fault);

// The whole check of a file, written to `out`: reading the stream, opening each state the
// file holds (the structure and every checksum are verified there), CheckInspectedStore and
// CheckInspectedPub on each. Answers the number of problems found (a file that cannot be
// read or opened counts as one, and so does a publication that cannot be read to the end;
// each fault of the integrity pass is one).
int CheckStoreFile(const char* path, std::ostream& out);

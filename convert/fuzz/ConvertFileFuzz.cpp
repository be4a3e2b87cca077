// Runs the conversion of a 6.0 or 5.x store over a fuzzed store: the input becomes an in-memory
// source store (its layout flag, then record lists of any types and contents; see
// Old60StoreImage), converted into a store of the current layout as an open would. No input
// may crash it, hang it or make it read or write outside a record; its answer is 0, a
// conversion code or a store code, and an empty publication is never answered as converted.
#include "convert/ConvertDriver.h"
#include "convert/fixture/Old60Fixture.h"

#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        servicetest::RegisterQuietServices();
        return true;
    }();
    (void)registered;
    HSTORE source = 0;
    if (StoreFromOld60Image(data, size, &source) != lc::kNoErr)
        return 0;
    STOREDESC desc;
    Check(InitStoreDesc(&desc, false, true) == lc::kNoErr);
    HSTORE target = 0;
    Check(FSCreateStore(&desc, &target) == lc::kNoErr);
    FreeStoreDesc(&desc);
    const lc::ErrCode err = ConvertFile(source, target);
    if (err == lc::kNoErr) {
        // Converted: the target holds its one document record.
        HSTORELIST doc = 0;
        Check(FSOpenList(target, FSRootListId(target), 0, &doc) == lc::kNoErr);
        Check(FSGetListElementCount(doc) == 1);
        lc::IgnoreCode(FSCloseList(doc), "read");
    }
    lc::IgnoreCode(FSCloseStore(target, 1), "in memory");
    lc::IgnoreCode(FSCloseStore(source, 1), "in memory");
    *CurrentPubChange() = DocumentState{};
    return 0;
}

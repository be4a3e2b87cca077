/*
 * Turns an old publication store into the current layout by a chain of passes chosen from the
 * version word. The final pass is settled first, so an unsupported version is refused before any
 * store is made. Earlier passes write intermediate stores, each the source of the pass after it,
 * and the last pass writes the target. The first failure stops the chain, and the stores made here
 * are closed before the code is returned.
 */
#include "convert/ConvertDriver.h"

#include "convert/ConvToolkit.h"
#include "convert/Convert4x.h"
#include "convert/Convert5x.h"
#include "convert/Convert60.h"
#include "convert/Convert650.h"

#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"

namespace {

constexpr std::uint16_t kVariantFlag = 0x8000;

// An intermediate store of the run, made from `init` without callbacks.
lc::ErrCode CreateIntermediate(lc::ErrCode (*init)(STOREDESC*, bool, bool), bool variant,
                               HSTORE* store)
{
    *store = 0;
    STOREDESC desc;
    if (lc::ErrCode err = init(&desc, false, variant); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = FSCreateStore(&desc, store);
    // Freed after a failed creation too; the code of FSCreateStore is kept for the answer.
    FreeStoreDesc(&desc);
    return err;
}

void CloseIntermediate(HSTORE store)
{
    if (store)
        lc::IgnoreCode(FSCloseStore(store, 0), "an intermediate store has no file");
}

// The last pass for a store of this version (after any earlier passes), null when none.
ConvertPass FinalPass(const ConvertPasses& passes, unsigned major, unsigned minor, bool variant)
{
    if (major == 6 && minor >= 50 && minor <= 59)
        return passes.from60;
    // A plain 6.04 goes to oldPlain and a plain 6.10 falls through to null. 4.x and 5.x stores
    // with the flag end in oldVariant, raised to the 6.0 layout by then.
    if (major < 7 && (minor < 5 || (variant && major >= 4)))
        return variant ? passes.oldVariant : passes.oldPlain;
    return nullptr;
}

}  // namespace

const ConvertPasses& BuiltConvertPasses()
{
    static const ConvertPasses passes{&ConvertFrom4x, &ConvertFrom5x, &ConvertOldVariant, &ConvertOldPlain,
                                      &ConvertFrom650};
    return passes;
}

std::int16_t ConvertFile(HSTORE source, HSTORE target)
{
    return ConvertFileWith(BuiltConvertPasses(), source, target);
}

lc::ErrCode ConvertFileWith(const ConvertPasses& passes, HSTORE source, HSTORE target)
{
    // Damage the read found is reported before the passes; the store's status alone is only
    // the code of its last step (a lookup that missed leaves one) and no damage.
    if (const lc::ErrCode pending = FSIsDamaged(source) != 0 ? FSIterStatus(source) : lc::kNoErr;
        pending != lc::kNoErr) {
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            shell->errorAlertWithReason(kErrConversionAlert, pending);
    }
    const std::uint16_t version = FSFileVersion(source);
    // The mask drops the variant flag: 0x8600 gives major 6, minor 0 and variant true; 0x0632
    // gives a plain 6.50.
    const unsigned major = (version >> 8) & 0x7F;
    const unsigned minor = version & 0xFF;
    const bool variant = (version & kVariantFlag) != 0;

    if ((major >= 6 && minor > 50) || (major == 6 && minor == 5) || major < 4 ||
        ((major == 4 || major == 5) && !variant))
        return kErrNotConvertible;
    const ConvertPass last = FinalPass(passes, major, minor, variant);
    if (!last)
        return kErrNotConvertible;

    // Zero stands for a store not made, which CloseIntermediate skips.
    HSTORE storeA = 0;
    HSTORE storeB = 0;
    HSTORE current = source;
    lc::ErrCode err = lc::kNoErr;
    if (major == 4) {
        err = CreateIntermediate(&InitOldStoreDesc4, variant, &storeA);
        if (err != lc::kNoErr)
            return err;
        err = passes.from4x(current, storeA);
        // Moved on even when the pass failed; the checks of err below keep a failed store from
        // being read.
        current = storeA;
    }
    if (err == lc::kNoErr && (major == 4 || major == 5)) {
        err = CreateIntermediate(&InitOldStoreDesc5, variant, &storeB);
        if (err == lc::kNoErr) {
            err = passes.from5x(current, storeB);
            current = storeB;
        }
    }
    if (err == lc::kNoErr)
        err = last(current, target);
    CloseIntermediate(storeB);
    CloseIntermediate(storeA);
    return err;
}

// The font entries of the compose table (FontServices.h).
#include "compose/FontServices.h"

#include "compose/FontCache.h"
#include "compose/FontList.h"

#include "foundation/DoubleByte.h"
#include "store/NeutralServices.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"

#include <cstring>

lc::ErrCode RegisterFontServices()
{
    // Starting from the table already registered keeps entries that others have set; only the
    // three assigned below change. The lambdas capture nothing.
    ComposeServices table{};
    const ComposeServices* registered = nullptr;
    if (GetServices(&registered) == lc::kNoErr)
        table = *registered;
    else
        table = NeutralCompose();
    table.releaseFont = [](std::uint32_t handle) { ReleasePubFonts(handle); };
    table.checkFontList = [](std::int16_t kind) {
        lc::IgnoreCode(CheckFontList(kind), "the list keeps its records when the check fails");
    };
    table.addStyleRecord = [](HSTORELIST styles, std::int32_t index, const char* name,
                              const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                              const std::uint8_t* tabSpec, std::int32_t* newId) {
        // The three specs are packed into one zeroed buffer, tab spec first, although the
        // arguments arrive in the order type, paragraph, tab. Subtracting kStyleTripleAt turns
        // record offsets into buffer offsets.
        std::uint8_t specs[kStyleTripleSize] = {};
        std::memcpy(specs, tabSpec, kTabSpecSize);
        std::memcpy(specs + kStyleParaSpecAt - kStyleTripleAt, paraSpec, kParaSpecSize);
        std::memcpy(specs + kStyleTypeSpecAt - kStyleTripleAt, typeSpec, kTypeSpecSize);
        // The id is handed back even when the insert fails, so -1 is what the caller sees if
        // InsertStyleRecord wrote none.
        std::int32_t value = -1;
        const lc::ErrCode err = InsertStyleRecord(styles, index, specs, name, &value);
        if (newId)
            *newId = value;
        return err;
    };
    // Installed before the registration, so the lookup stays in place even when RegisterServices
    // answers an error.
    lc::SetFontCharsetLookup(&FontCharsetOf);
    return RegisterServices(table);
}

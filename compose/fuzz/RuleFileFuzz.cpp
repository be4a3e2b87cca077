// Loads a rule-set file and a spacing-table file made of the fuzzed bytes and asks every
// question of composition under the set. A file either fails validation and is not loaded,
// or every lookup through it stays inside it (AddressSanitizer watches the reads).
//
// Input: the whole file, loaded both as "F.KEX" and as "F.SBX" (the spacing table is chosen
// for the run's face, which is the set's own name).
#include "compose/RuleSets.h"

#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "text/TextSpecs.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

std::string& Folder()
{
    static std::string folder = [] {
        const std::string f = (std::filesystem::temp_directory_path() /
                               ("compose_rule_fuzz_" + std::to_string(::getpid())))
                                  .string();
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

std::string& FaceName()
{
    static std::string face;
    return face;
}

// Every font is Japanese, so the set's tables apply when it is made for script 1.
bool JapaneseFont(std::int16_t, std::uint8_t* charset)
{
    *charset = 128;
    return true;
}

void Write(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Write("F.KEX", data, size);
    Write("F.SBX", data, size);
    FaceName().assign(size >= 68 ? std::string(reinterpret_cast<const char*>(data) + 4,
                                               strnlen(reinterpret_cast<const char*>(data) + 4, 63))
                                 : std::string());
    lc::SetFontCharsetLookup(&JapaneseFont);
    RuleSetSources sources;
    sources.faceNameOfFont = [](std::int16_t) { return FaceName(); };
    SetRuleSetSources(sources);

    STOREDESC desc;
    Check(InitStoreDesc(&desc, false, true) == lc::kNoErr);
    HSTORE store = 0;
    Check(FSCreateStore(&desc, &store) == lc::kNoErr);
    FreeStoreDesc(&desc);
    std::int16_t id = -1;
    Check(FSNewList(store, kRuleSetRecordType, &id) == lc::kNoErr);
    HSTORELIST list = 0;
    Check(FSOpenList(store, id, 1, &list) == lc::kNoErr);
    RuleSetEntry builtIn{};
    Check(FSInsertBytes(list, -2, 1, 0, &builtIn) == lc::kNoErr);
    Check(FSInsertBytes(list, -2, 1, 0, &builtIn) == lc::kNoErr);
    CurrentPubChange()->ruleSets = list;

    Check(LoadRuleSetsFromFolder(Folder()) == lc::kNoErr);
    RuleFileTables tables;
    const bool sound = ValidateRuleFile(data, size, &tables);
    Check(LoadedRuleSetCount() == (sound ? 1u : 0u));
    Check(LoadedSpacingTableCount() == (sound ? 1u : 0u));

    for (const std::uint8_t options : {0x00, 0x01, 0x45, 0x85}) {
        for (const std::int16_t ruleSet : {2, 1}) {
            lc::TypeSpec spec{};
            spec.font = 1;
            spec.ruleSet = ruleSet;
            spec.adjustments[0] = static_cast<std::int8_t>(options & 0x40 ? 50 : -30);
            for (int i = 1; i < 5; ++i)
                spec.adjustments[i] = static_cast<std::int8_t>(i * 20 - 50);
            spec.optionFlags = options;
            SelectRuleSet(&spec, false);
            // The codes the tables name, and their neighbours.
            for (std::uint32_t at = kRuleFileHeaderSize; at + 2 <= size && at < 1024; at += 2) {
                const std::uint16_t code = lc::LoadLE16(data + at);
                for (const std::int16_t request : {0, 1, 0x04, 0x19}) {
                    const std::int32_t a = ClassifyWithRules(1, code, request);
                    const std::int32_t b = ClassifyWithRules(1, static_cast<std::uint16_t>(code + 1),
                                                             request);
                    (void)IsBreakProhibited(a, request);
                    (void)CharSpacing(a, request & 1, request);
                    (void)PairSpacing(a, b, request);
                    (void)PairSpacing(b, a, request);
                    // Every class, also those past any table's class count.
                    (void)PairSpacing(static_cast<std::int32_t>((code & 0x3F) << 16 | code), a,
                                      request);
                }
            }
        }
    }
    Check(CheckRuleSetList(0) == lc::kNoErr);

    SelectRuleSet(nullptr, false);
    FreeRuleSets();
    CurrentPubChange()->ruleSets = 0;
    Check(FSCloseList(list) == lc::kNoErr);
    Check(FSCloseStore(store, 1) == lc::kNoErr);
    lc::SetFontCharsetLookup(nullptr);
    return 0;
}

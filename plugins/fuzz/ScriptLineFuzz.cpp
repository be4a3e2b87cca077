// Script lines of any bytes through the tokenizer and the argument converters: the first byte
// picks the command's parameter letters, the rest is the line.
#include "plugins/commands/ScriptParse.h"

#include "platform/plugmgr/ScriptRunner.h"
#include "platform/plugmgr/XvtMgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const kLetters[] = {"N",   "SN",   "NCS:", "QXY",  "ABDEFGILMORTU",
                                           "VXY", "Z",    "CNN:", "SNNN", "I"};
    if (size == 0)
        return 0;
    const char* letters = kLetters[data[0] % (sizeof kLetters / sizeof kLetters[0])];
    LCXvtMgr_ClearCommands();
    lc::IgnoreCode(LCXvtMgr_AddCommand("t", 1, 0, kKindCommand, letters), "a fixed name");
    std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    auto list = std::make_unique<TOKENLIST>();
    list->classes = LCScriptClasses();
    list->transitions = LCScriptTransitions();
    char* cursor = line.data();
    if (TokenizeScriptLine(list.get(), &cursor) != lc::kNoErr)
        return 0;
    XLCData block;
    XCMDRECORD record{};
    lc::IgnoreCode(ParseScriptArgs(list.get(), &block, &record), "any code is an answer");
    return 0;
}

// lcstore: looks into a store file for developers, never writing to it.
//
//   lcstore lists [--newest] FILE            the lists: id, record type, record size, records
//   lcstore dump [--newest] FILE LIST INDEX  one record in hex
//   lcstore check FILE                       structure, checksums and ids of every state
//
// --newest reads the file's intermediate commit when it holds one, else its last real save.
// Exit status: 0 done and nothing wrong, 1 the file could not be read or has problems,
// 2 a wrong command line.
#include "devtools/lcstore/StoreInspector.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

int Usage()
{
    std::cerr << "usage: lcstore lists [--newest] FILE\n"
                 "       lcstore dump [--newest] FILE LIST INDEX\n"
                 "       lcstore check FILE\n";
    return kExitUsage;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number min, Number max, Number* out)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// Reads and opens the file; on failure says why and answers false.
bool OpenFile(const char* path, StoreRoot root, InspectedStore* store)
{
    std::vector<std::uint8_t> image;
    if (lc::ErrCode err = ReadStoreStream(path, &image); err != lc::kNoErr) {
        std::cerr << "lcstore: " << path << ": cannot read the store stream: "
                  << DescribeStoreCode(err) << "\n";
        return false;
    }
    if (lc::ErrCode err = OpenInspectedStore(image, path, root, store); err != lc::kNoErr) {
        std::cerr << "lcstore: " << path << ": " << DescribeStoreCode(err) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    const std::string_view command = args.front();
    args.erase(args.begin());

    StoreRoot root = StoreRoot::LastSave;
    std::vector<const char*> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--newest" && command != "check")
            root = StoreRoot::Newest;
        else if (args[i].starts_with("--"))
            return Usage();
        else
            operands.push_back(argv[2 + i]);
    }

    if (command == "check") {
        if (operands.size() != 1)
            return Usage();
        return CheckStoreFile(operands[0], std::cout) == 0 ? 0 : kExitProblems;
    }
    if (command == "lists") {
        if (operands.size() != 1)
            return Usage();
        InspectedStore store;
        if (!OpenFile(operands[0], root, &store))
            return kExitProblems;
        PrintLists(store, std::cout);
        CloseInspectedStore(&store);
        return 0;
    }
    if (command == "dump") {
        std::int16_t listId = 0;
        std::int32_t index = 0;
        if (operands.size() != 3 ||
            !ParseNumber<std::int16_t>(operands[1], 1, 32767, &listId) ||
            !ParseNumber<std::int32_t>(operands[2], 0,
                                       std::numeric_limits<std::int32_t>::max(), &index))
            return Usage();
        InspectedStore store;
        if (!OpenFile(operands[0], root, &store))
            return kExitProblems;
        const lc::ErrCode err = PrintRecord(store, listId, index, std::cout);
        CloseInspectedStore(&store);
        if (err != lc::kNoErr) {
            std::cerr << "lcstore: " << operands[0] << ": " << DescribeStoreCode(err) << "\n";
            return kExitProblems;
        }
        return 0;
    }
    return Usage();
}

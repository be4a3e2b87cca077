// lcstore: looks into a store file for developers, never writing to it, and writes a sample
// publication file to look into.
//
//   lcstore lists [--newest] FILE            the lists: id, record type, record size, records
//   lcstore dump [--newest] FILE LIST INDEX  one record in hex
//   lcstore check FILE                       structure, checksums and ids of every state, and
//                                            the integrity of its page objects: one line a
//                                            fault (orphaned records, keys that name nothing)
//   lcstore sample FILE                      a new sample publication; FILE must not exist
//   lcstore sample --layout 60|60plain|5x|4x [--damaged] FILE
//                                            a publication of the 6.0 layout (variant or
//                                            plain) or of the 5.x or 4.x layout, --damaged with
//                                            faults the conversion must survive
//
// --newest reads the file's intermediate commit when it holds one, else its last real save.
// Exit status: 0 done and nothing wrong, 1 the file could not be read or has problems (or
// the sample could not be written, or FILE exists), 2 a wrong command line.
#include "devtools/lcstore/SampleStore.h"
#include "devtools/lcstore/StartUp.h"
#include "devtools/lcstore/StoreInspector.h"

#include "devtools/common/CodeMeanings.h"

#include "convert/fixture/Old4xFixture.h"
#include "convert/fixture/Old5xFixture.h"
#include "convert/fixture/Old60Fixture.h"

#include "store/Segment.h"

#include <charconv>
#include <filesystem>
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
                 "       lcstore check FILE\n"
                 "       lcstore sample [--layout 60|60plain|5x|4x [--damaged]] FILE\n";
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
                  << lc::devtools::DescribeCode(err) << "\n";
        return false;
    }
    if (lc::ErrCode err = OpenInspectedStore(image, path, root, store); err != lc::kNoErr) {
        std::cerr << "lcstore: " << path << ": " << lc::devtools::DescribeCode(err) << "\n";
        return false;
    }
    return true;
}

const char* KindName(std::uint8_t kind)
{
    switch (kind) {
    case kSegKindLine: return "line";
    case kSegKindBox: return "box";
    case kSegKindEllipse: return "ellipse";
    default: return "object";
    }
}

int WriteSample(const char* path)
{
    SampleStore made;
    const lc::ErrCode err = WriteSampleStore(path, &made);
    if (err == kErrSampleExists) {
        std::cerr << "lcstore: " << path << " already exists; lcstore sample never replaces "
                                            "a file\n";
        return kExitProblems;
    }
    if (err != lc::kNoErr) {
        std::cerr << "lcstore: " << path << ": cannot write the sample: "
                  << lc::devtools::DescribeCode(err) << "\n";
        return kExitProblems;
    }
    std::cout << "wrote " << path << ": root list " << made.rootListId
              << " (the built-in defaults), object list " << made.objectListId << " (";
    for (std::size_t i = 0; i < made.objectKinds.size(); ++i)
        std::cout << (i > 0 ? ", " : "") << KindName(made.objectKinds[i]);
    std::cout << ")\n";
    return 0;
}

// Writes an older-layout sample: "60", "60plain", "5x" or "4x".
int WriteOldSample(const char* path, std::string_view layout, bool damaged)
{
    std::error_code ignored;
    if (std::filesystem::symlink_status(path, ignored).type() !=
        std::filesystem::file_type::not_found) {
        std::cerr << "lcstore: " << path << " already exists; lcstore sample never replaces "
                                            "a file\n";
        return kExitProblems;
    }
    lc::ErrCode err = lc::kNoErr;
    std::uint16_t pages = 0;
    if (layout == "4x") {
        Old4xOptions options;
        options.damaged = damaged;
        pages = options.pageCount;
        err = WriteOld4xFile(options, path);
    } else if (layout == "5x") {
        Old5xOptions options;
        options.damaged = damaged;
        pages = options.pageCount;
        err = WriteOld5xFile(options, path);
    } else {
        Old60Options options;
        options.variant = layout == "60";
        options.damaged = damaged;
        pages = options.pageCount;
        err = WriteOld60File(options, path);
    }
    if (err != lc::kNoErr) {
        std::cerr << "lcstore: " << path << ": cannot write the sample: "
                  << lc::devtools::DescribeCode(err) << "\n";
        return kExitProblems;
    }
    const char* what = layout == "4x" ? "4.x" : layout == "5x" ? "5.x" : layout == "60" ? "6.0 variant" : "6.0 plain";
    std::cout << "wrote " << path << ": a " << what << " publication of " << pages << " pages"
              << (damaged ? ", damaged" : "") << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    if (lc::ErrCode err = RegisterServiceProviders(); err != lc::kNoErr) {
        std::cerr << "lcstore: the services of the store cannot be registered: "
                  << lc::devtools::DescribeCode(err) << "\n";
        return kExitProblems;
    }
    const std::string_view command = args.front();
    args.erase(args.begin());

    StoreRoot root = StoreRoot::LastSave;
    std::vector<const char*> operands;
    std::string_view layout;
    bool damaged = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--newest" && command != "check" && command != "sample")
            root = StoreRoot::Newest;
        else if (args[i] == "--layout" && command == "sample" && i + 1 < args.size())
            layout = args[++i];
        else if (args[i] == "--damaged" && command == "sample")
            damaged = true;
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
    if (command == "sample") {
        if (operands.size() != 1 || (damaged && layout.empty()))
            return Usage();
        if (layout == "60" || layout == "60plain" || layout == "5x" || layout == "4x")
            return WriteOldSample(operands[0], layout, damaged);
        if (!layout.empty())
            return Usage();
        return WriteSample(operands[0]);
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
            std::cerr << "lcstore: " << operands[0] << ": " << lc::devtools::DescribeCode(err)
                      << "\n";
            return kExitProblems;
        }
        return 0;
    }
    return Usage();
}

// Find with an attribute pattern and a wildcard over a story of 1,000,000 characters: every
// match of "c<any>t" (case folded) in automatically led text, where the story alternates
// stretches of 5,000 characters with automatic leading and with 24 pt leading. The floor is
// `grep -c -i 'c.t'` over the same text written to a temporary file. Prints both times.
#include "text/FindChange.h"

#include "store/NeutralServices.h"
#include "store/PubContext.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/tests/PubFixture.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint32_t kStoryChars = 1000000;
constexpr std::uint32_t kStretch = 5000;
constexpr std::uint32_t kChunk = 50000;

std::string StoryText()
{
    static const char* const kWords[] = {"the", "cat", "sat", "on", "a", "mat", "cut",
                                         "coat", "actor", "Cottage", "words", "in", "text"};
    std::string text;
    std::uint32_t n = 0;
    while (text.size() < kStoryChars) {
        text += kWords[(n * 7 + n / 13) % (sizeof kWords / sizeof kWords[0])];
        text += (++n % 12 == 0) ? '\r' : ' ';
    }
    text.resize(kStoryChars);
    return text;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr)
        return 1;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    EditServices edit = NeutralEdit();
    edit.invalStoryRange = [](HSTORE, std::int32_t, std::int32_t, std::int32_t) {
        return lc::kNoErr;
    };
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &CharClassFixture::Flags;
    if (RegisterServices(edit) != lc::kNoErr || RegisterServices(compose) != lc::kNoErr)
        return 1;

    Story* story = new Story(new StoryRef(ctx, -1));
    if (!lc::toolbox::IsObjectConstructed(story))
        return 1;
    const std::string text = StoryText();
    for (std::uint32_t at = 0; at < kStoryChars; at += kChunk)
        if (InsertIntoStory(story, at, text.data() + at, kChunk, 0) != lc::kNoErr)
            return 1;
    lc::TypeSpec type{};
    lc::TypeSpec mask{};
    mask.leading = 0xFFFF;
    for (std::uint32_t at = 0; at < kStoryChars; at += kStretch) {
        type.leading = (at / kStretch) % 2 == 0 ? lc::kLeadingAuto : 240;
        if (SetRangeTypeSpec(story->Storage(), static_cast<std::int32_t>(at),
                             static_cast<std::int32_t>(at + kStretch), type, mask) != lc::kNoErr)
            return 1;
    }
    story->TextBuffer()->DropBlockCache();

    FindAttrPattern attrs;
    attrs.leading = lc::kLeadingAuto;
    FindRequest request;
    request.pattern = "c\x01t";
    request.attrs = &attrs;
    request.charPart = true;

    const auto findStart = std::chrono::steady_clock::now();
    TextPos pos;
    InitTextPos(&pos, story, 0);
    FindSearch search{&pos, story->Length()};
    std::uint32_t found = 0;
    while (FindInRange(&search, request)) {
        ++found;
        SetTextPosOffset(&pos, search.matchEnd);
    }
    ReleaseTextPos(&pos);
    const double findSeconds = Seconds(std::chrono::steady_clock::now() - findStart);
    delete story;

    // The floor: the same text as lines in a file of our own.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("lc_find_bench_" + std::to_string(::getpid()) + ".txt");
    {
        std::string lines = text;
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        std::ofstream out(file, std::ios::binary);
        out << lines;
    }
    const std::string command = "grep -c -i 'c.t' '" + file.string() + "' > /dev/null";
    const auto grepStart = std::chrono::steady_clock::now();
    const int grepStatus = std::system(command.c_str());
    const double grepSeconds = Seconds(std::chrono::steady_clock::now() - grepStart);
    std::filesystem::remove(file);

    std::printf("find, attribute pattern + wildcard, 1 MB story: %u matches in %.3f ms\n", found,
                findSeconds * 1000.0);
    std::printf("grep -c -i 'c.t' over the same text:            %.3f ms (status %d)\n",
                grepSeconds * 1000.0, grepStatus);
    return found > 0 ? 0 : 1;
}

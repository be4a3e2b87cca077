// Composing whole stories: 1 MB of plain text (paragraphs of about 100 words) into two columns a
// page in Nimbus Sans 12/14 pt, the same amount of Korean text in NanumGothic, and one keystroke
// in the middle of a 20-page story (insert a character, recompose from the first block flagged;
// delete it, recompose again).
//
// For comparison with a typesetter working through the same text:
//   compose_compose_bench --write-text=/tmp/compose-1mb.txt
//   time groff -Tps /tmp/compose-1mb.txt > /dev/null
// (--write-text writes the Latin text with one blank line between paragraphs and stops.)
#include "compose/tests/ComposeFixture.h"

#include "platform/base/CodePage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr int kWordsPerParagraph = 100;

// Words and paragraphs of about kWordsPerParagraph words from a fixed generator; paragraphs
// end with `paragraphEnd`.
std::string LatinText(std::size_t length, const std::string& paragraphEnd)
{
    static const char* const kWords[] = {
        "the",    "composition", "of",      "text",    "into",    "lines",   "and",
        "blocks", "is",          "lazy",    "a",       "story",   "flows",   "through",
        "frames", "page",        "after",   "while",   "type",    "keeps",   "its",
        "measure", "quick",      "brown",   "fox",     "jumps",   "over",    "dogs",
        "publication", "columns", "paragraph", "justified", "spacing", "between", "words",
        "letters", "hyphenation", "margins", "leading", "baseline"};
    std::mt19937 rng(20240611);
    std::string out;
    out.reserve(length + 64);
    int words = 0;
    int paragraph = kWordsPerParagraph - 20 + static_cast<int>(rng() % 41);
    while (out.size() < length) {
        const char* word = kWords[rng() % std::size(kWords)];
        out += word;
        if (++words == paragraph) {
            out += '.';
            out += paragraphEnd;
            words = 0;
            paragraph = kWordsPerParagraph - 20 + static_cast<int>(rng() % 41);
        } else {
            out += ' ';
        }
    }
    out.resize(length);
    return out;
}

// The same in Korean, in code page 949 (two bytes a syllable).
std::string KoreanText(std::size_t length)
{
    static const char* const kWords[] = {
        "\xEB\xAC\xB8\xEC\x9E\x90",                      // 문자
        "\xEC\xA1\xB0\xED\x8C\x90\xEC\x9D\x80",          // 조판은
        "\xEC\x9D\xB4\xEC\x95\xBC\xEA\xB8\xB0\xEA\xB0\x80",  // 이야기가
        "\xEC\xB0\xBD\xEC\x9D\x84",                      // 창을
        "\xED\x86\xB5\xED\x95\xB4",                      // 통해
        "\xED\x9D\x90\xEB\xA5\xB8\xEB\x8B\xA4",          // 흐른다
        "\xED\x8E\x98\xEC\x9D\xB4\xEC\xA7\x80",          // 페이지
        "\xEB\x8B\xA8\xEB\x9D\xBD\xEC\x9D\x98",          // 단락의
        "\xEA\xB8\x80\xEA\xBC\xB4\xEA\xB3\xBC",          // 글꼴과
        "\xEC\xA4\x84\xEA\xB0\x84",                      // 줄간
    };
    std::vector<std::string> words;
    for (const char* w : kWords) {
        std::string encoded;
        if (lc::Utf8ToCodePage(w, 949, &encoded) != lc::kNoErr) {
            std::fprintf(stderr, "cannot encode the Korean words\n");
            std::exit(1);
        }
        words.push_back(encoded);
    }
    std::mt19937 rng(949);
    std::string out;
    out.reserve(length + 64);
    int count = 0;
    int paragraph = kWordsPerParagraph - 20 + static_cast<int>(rng() % 41);
    while (out.size() < length) {
        out += words[rng() % words.size()];
        if (++count == paragraph) {
            out += ".\r";
            count = 0;
            paragraph = kWordsPerParagraph - 20 + static_cast<int>(rng() % 41);
        } else {
            out += ' ';
        }
    }
    out.resize(length);
    // Never end inside a double-byte character: the last byte is a paragraph end.
    out.back() = '\r';
    if (static_cast<std::uint8_t>(out[out.size() - 2]) >= 0x81 &&
        static_cast<std::uint8_t>(out[out.size() - 3]) < 0x81)
        out[out.size() - 2] = ' ';
    return out;
}

// A publication of `pages` pages with two 3.6-inch columns a page, 9.8 inches deep.
std::unique_ptr<ComposeFixture> Publication(int pages, const char* face, std::uint8_t charSet,
                                            const std::string& text)
{
    auto f = std::make_unique<ComposeFixture>();
    if (f->Build(pages) != lc::kNoErr) {
        std::fprintf(stderr, "cannot build the publication\n");
        std::exit(1);
    }
    std::int16_t font = f->Font();
    if (face) {
        font = f->Fonts().AddFont(face, charSet);
        if (font < 0) {
            std::fprintf(stderr, "no face %s\n", face);
            std::exit(1);
        }
    }
    lc::TypeSpec type = FontFixture::Spec(font, 120);
    type.leading = 140;   // 12/14
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    if (f->Append(text, type, para) != lc::kNoErr) {
        std::fprintf(stderr, "cannot build the story\n");
        std::exit(1);
    }
    for (int page = 0; page < pages; ++page) {
        f->AddBlock(page, {720, 720, 5904, 14832});
        f->AddBlock(page, {6336, 720, 11520, 14832});
    }
    return f;
}

// Blocks that received text.
int UsedBlocks(const ComposeFixture& f)
{
    int used = 0;
    for (const StoryBlockRecord& b : f.Blocks())
        used += b.charCount > 0 ? 1 : 0;
    return used;
}

void ComposeWhole(benchmark::State& state, ComposeFixture& f)
{
    std::int32_t stop = 0;
    for (auto _ : state) {
        if (f.ComposeAll(0, &stop) != lc::kNoErr) {
            state.SkipWithError("composition failed");
            return;
        }
    }
    if (stop != -1)
        state.SkipWithError("the text did not fit the blocks");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(f.Text().size()));
    state.counters["pages"] = (UsedBlocks(f) + 1) / 2;
    state.counters["lines"] = static_cast<double>(f.Lines().size());
}

void BM_ComposeMegabyteLatin(benchmark::State& state)
{
    static std::unique_ptr<ComposeFixture> f =
        Publication(300, nullptr, 0, LatinText(kMegabyte, "\r"));
    ComposeWhole(state, *f);
}
BENCHMARK(BM_ComposeMegabyteLatin)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComposeMegabyteKorean(benchmark::State& state)
{
    static std::unique_ptr<ComposeFixture> f =
        Publication(400, "NanumGothic", 129, KoreanText(kMegabyte));
    ComposeWhole(state, *f);
}
BENCHMARK(BM_ComposeMegabyteKorean)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed in the middle of a 20-page story and taken out again, each followed by
// the recomposition from the first block flagged; items are keystrokes.
void BM_KeystrokeInTwentyPages(benchmark::State& state)
{
    static std::unique_ptr<ComposeFixture> f = [] {
        // Twenty pages of two columns hold about 88,000 characters.
        auto p = Publication(20, nullptr, 0, LatinText(86000, "\r"));
        std::int32_t stop = 0;
        if (p->ComposeAll(0, &stop) != lc::kNoErr || stop != -1) {
            std::fprintf(stderr, "the 20-page story does not compose into its blocks\n");
            std::exit(1);
        }
        return p;
    }();
    const auto middle = static_cast<std::int32_t>(f->Text().size() / 2);
    // The edit must leave a block to recompose, else the loop would time nothing.
    if (f->InsertText(middle, "x") != lc::kNoErr) {
        state.SkipWithError("the edit failed");
        return;
    }
    bool flagged = false;
    for (const StoryBlockRecord& b : f->Blocks())
        flagged = flagged || (b.flags & kBlockRecompose) != 0;
    if (!flagged || f->Recompose() != lc::kNoErr || f->DeleteText(middle, 1) != lc::kNoErr ||
        f->Recompose() != lc::kNoErr) {
        state.SkipWithError("the edit flagged no block");
        return;
    }
    for (auto _ : state) {
        if (f->InsertText(middle, "x") != lc::kNoErr || f->Recompose() != lc::kNoErr ||
            f->DeleteText(middle, 1) != lc::kNoErr || f->Recompose() != lc::kNoErr) {
            state.SkipWithError("the edit failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
    state.counters["keystroke_time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["used_blocks"] = UsedBlocks(*f);
}
BENCHMARK(BM_KeystrokeInTwentyPages)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* kWriteText = "--write-text=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kWriteText, std::strlen(kWriteText)) != 0)
            continue;
        std::ofstream out(argv[i] + std::strlen(kWriteText), std::ios::binary);
        out << LatinText(kMegabyte, "\n\n");
        return out ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

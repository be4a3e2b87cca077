// The plain-text filter over arbitrary bytes: the kind and encoding guesses, then decoding in
// each encoding into code pages 949 and UTF-8. No piece may be longer than its limit, hold a
// line end, or (in code page 949) end in the middle of a character of two.
#include "platform/filtermgr/PlainText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lc::filtermgr;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)KindOfContent(bytes);
    (void)GuessTextEncoding(bytes);
    for (const TextEncoding encoding : {TextEncoding::Ascii, TextEncoding::Utf8, TextEncoding::Cp949})
        for (const std::uint32_t codePage : {949u, 65001u}) {
            std::vector<TextPiece> pieces;
            if (DecodePlainText(bytes, encoding, codePage, &pieces) != lc::kNoErr)
                continue;
            for (const TextPiece& piece : pieces) {
                if (piece.text.size() > kMaxPieceBytes ||
                    piece.text.find_first_of("\r\n") != std::string::npos)
                    __builtin_trap();
                if (codePage == 949) {
                    std::size_t at = 0;
                    while (at < piece.text.size())
                        at += static_cast<unsigned char>(piece.text[at]) >= 0x81 ? 2 : 1;
                    if (at != piece.text.size())
                        __builtin_trap();
                }
            }
        }
    return 0;
}

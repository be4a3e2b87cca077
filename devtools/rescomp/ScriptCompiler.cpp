/*
 * Compiles resource scripts into the content of one compiled resource file. A Lexer first turns
 * the whole text into tokens with their places, then a ScriptParser walks the tokens and looks
 * each statement up in a table of keywords and member functions. The parser writes straight into
 * its ScriptCompiler, which carries resources, the places they were defined, the settled code
 * page, dependencies and the error text from one script to the next. Scripts are added first, and
 * Build then serializes what has gathered. A failure travels up as false, with its message already
 * stored.
 */
#include "devtools/rescomp/ScriptCompiler.h"

#include "devtools/rescomp/PluginResources.h"
#include "devtools/rescomp/TemplateNames.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/HexDigit.h"
#include "platform/resources/Templates.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <sstream>

namespace lc {
namespace {

// Applies to a script with no codepage statement. Scripts of one output must agree, so leaving the
// statement out counts as choosing 949.
constexpr std::uint32_t kDefaultScriptCodePage = 949;
// The largest size that a 32-bit length can hold; Append refuses to grow a block beyond it.
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFFu;

enum class TokenKind { Word, Number, String, LeftBrace, RightBrace, Colon, Semicolon, Bar };

// Owns its text, so it stays usable after the script's buffer is gone. Line and column are those
// of the token's first character, which lets the parser report an error long after the text was
// read. The number is set for a Number token alone and carries its sign.
struct Token {
    TokenKind kind = TokenKind::Word;
    std::string text;         // a word, or a string's decoded bytes
    std::int64_t number = 0;
    int line = 0;
    int column = 0;
};

// Plain ASCII ranges, so the result does not depend on the locale as it would with isalpha.
bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// A digit counts only after the first character: u16 is a word, while 16u is refused by LexNumber
// as malformed.
bool IsWordChar(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

// Encodes one code point in one to four bytes: the lead byte's high bits give the length and each
// further byte carries six bits. U+AC00 takes the three-byte branch and gives EA B0 80. Surrogates
// and values above 0x10FFFF are not tested here; LexCodePoint refuses them before it calls.
void AppendUtf8(std::uint32_t value, std::string* out)
{
    if (value < 0x80) {
        out->push_back(static_cast<char>(value));
    } else if (value < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (value >> 6)));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (value >> 12)));
        out->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (value >> 18)));
        out->push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// The offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
std::size_t FirstBadUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone picks the length, so a stray continuation byte such as 0x80 gets 2
        // and is left to IsValidUtf8. Near the end of the text substr may return fewer bytes than
        // asked for, which the second test below catches.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (!IsValidUtf8(text.substr(at, length)) || at + length > text.size())
            return at;
        at += length;
    }
    return std::string_view::npos;
}

// Wraps text in single quotes for a message; quotes inside the text are not escaped.
std::string Quote(std::string_view text)
{
    // Built by appends: GCC 12 warns falsely (-Wrestrict) on a chain of '+' here.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

// Converts `utf8` to `codePage`; false when a character has no place in that code page.
bool ConvertExactly(std::string_view utf8, std::uint32_t codePage, std::string* out)
{
    // Comparing counts, and not just looking for a '?', lets the script's own question marks
    // through. If the code page lacks the first of two characters and the second is a real '?',
    // the output holds two against one in the input, and the result is false.
    if (Utf8ToCodePage(utf8, codePage, out) != kNoErr)
        return false;
    // The converter stands a '?' in for what the code page lacks.
    return std::count(out->begin(), out->end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

// Splits a script into tokens, or stops at the first thing that is not one.
class Lexer {
public:
    // Keeps a view, a pointer and a reference, so the text, the error string and the file name
    // must outlive the lexer.
    Lexer(std::string_view text, std::string* error, const std::string& file)
        : m_text(text), m_error(error), m_file(file)
    {
    }

    // Stops at the first error and leaves the tokens found so far in the vector. The whole text is
    // checked as UTF-8 before the first token is read, so later steps can copy bytes and count
    // characters without checking again. A script that is empty or holds only comments gives no
    // tokens and succeeds.
    bool Run(std::vector<Token>* tokens)
    {
        // The byte order mark is stepped over without Advance, so the first character after it is
        // still at column 1.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        if (const std::size_t bad = FirstBadUtf8(m_text); bad != std::string_view::npos) {
            // Replays the text up to the bad byte to learn its line and column. This moves m_pos
            // for good, which is possible only because Run returns right after.
            Locate(bad);
            return Error(m_line, m_column, "the script is not valid UTF-8 here");
        }
        while (SkipSpaceAndComments()) {
            Token token;
            // Taken before the token is consumed, so an unclosed string is reported at its opening
            // quote and not where the line ends.
            token.line = m_line;
            token.column = m_column;
            const char c = m_text[m_pos];
            if (c == '{' || c == '}' || c == ':' || c == ';' || c == '|') {
                token.kind = c == '{'   ? TokenKind::LeftBrace
                             : c == '}' ? TokenKind::RightBrace
                             : c == ':' ? TokenKind::Colon
                             : c == ';' ? TokenKind::Semicolon
                                        : TokenKind::Bar;
                token.text = std::string(1, c);
                Advance();
            } else if (c == '"') {
                if (!LexString(&token))
                    return false;
            } else if ((c >= '0' && c <= '9') || c == '-') {
                // The sign belongs to the number and there is no arithmetic: 5-3 gives the two
                // numbers 5 and -3.
                if (!LexNumber(&token))
                    return false;
            } else if (IsWordStart(c)) {
                token.kind = TokenKind::Word;
                while (m_pos < m_text.size() && IsWordChar(m_text[m_pos])) {
                    token.text.push_back(m_text[m_pos]);
                    Advance();
                }
            } else {
                // Takes in the whole character, so the message does not quote the first byte of a
                // longer sequence.
                const std::size_t length = FirstCharLength();
                return Error(token.line, token.column,
                             "unexpected character " + Quote(m_text.substr(m_pos, length)));
            }
            tokens->push_back(std::move(token));
        }
        return true;
    }

private:
    // Returns false so that a failing step can report and leave in one statement.
    bool Error(int line, int column, const std::string& message)
    {
        *m_error = m_file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
        return false;
    }

    // Line and column of byte `at`; columns count characters, from 1.
    void Locate(std::size_t at)
    {
        while (m_pos < at)
            Advance();
    }

    // Reading moves only through here, apart from the step over the byte order mark, and that
    // keeps line and column in step with m_pos. A newline starts the next line at column 1.
    // Continuation bytes, whose top two bits are 10, leave the column alone, so a three-byte
    // Hangul character counts as one column, and so does a tab. The caller must make sure that
    // m_pos is inside the text.
    void Advance()
    {
        const char c = m_text[m_pos++];
        if (c == '\n') {
            ++m_line;
            m_column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++m_column;
        }
    }

    // Counts the continuation bytes that follow the byte at m_pos. At the end of the text the
    // result is still 1, and the caller's substr then yields an empty string.
    std::size_t FirstCharLength() const
    {
        std::size_t length = 1;
        while (m_pos + length < m_text.size() &&
               (static_cast<unsigned char>(m_text[m_pos + length]) & 0xC0) == 0x80)
            ++length;
        return length;
    }

    // True when a token starts at m_pos.
    bool SkipSpaceAndComments()
    {
        // A comment runs from '#' to the end of its line, and its newline is left for the next
        // turn. A '#' inside a string does not get here, because LexString consumes the whole
        // literal.
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                Advance();
            } else if (c == '#') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    Advance();
            } else {
                return true;
            }
        }
        return false;
    }

    // Reads an optional '-', an optional 0x prefix and the digits of that base. What is refused
    // here is malformed or too large for any statement; the range a particular statement allows is
    // checked later, by ExpectNumber.
    bool LexNumber(Token* token)
    {
        token->kind = TokenKind::Number;
        const bool negative = m_text[m_pos] == '-';
        if (negative) {
            Advance();
            if (m_pos >= m_text.size() || m_text[m_pos] < '0' || m_text[m_pos] > '9')
                return Error(token->line, token->column, "a '-' must be followed by a number");
        }
        int base = 10;
        // The prefix comes after the sign, so -0x10 is -16. In base 10 the digit test below stops
        // at a letter too, and 12ab is then refused as malformed, not split into 12 and ab.
        if (m_text.substr(m_pos, 2) == "0x" || m_text.substr(m_pos, 2) == "0X") {
            base = 16;
            Advance();
            Advance();
        }
        std::uint64_t value = 0;
        int digits = 0;
        bool tooLarge = false;
        while (m_pos < m_text.size()) {
            const int digit = lc::HexDigitValue(m_text[m_pos]);
            if (digit < 0 || digit >= base)
                break;
            // Tested before the multiplication: a value of at most 2^56 - 1 grows to at most 2^60
            // - 1 in base 16 and cannot wrap. Beyond that the flag is set and stays set, whatever
            // value becomes. Scanning goes on, so that a malformed ending is reported ahead of the
            // size.
            if (value > (std::numeric_limits<std::uint64_t>::max() >> 8))
                tooLarge = true;
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
            ++digits;
            Advance();
        }
        // A bare 0x has no digits, and a word character straight after the digits means that two
        // tokens run together.
        if (digits == 0 || (m_pos < m_text.size() && IsWordChar(m_text[m_pos])))
            return Error(token->line, token->column, "malformed number");
        if (tooLarge || value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Error(token->line, token->column, "number too large");
        // The check above keeps value within the positive range of 64 signed bits, so negating it
        // cannot overflow.
        token->number = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        return true;
    }

    // Decodes escapes as it reads, so token->text holds the final bytes. It may contain NUL,
    // written \0, and statements that cannot store one test for it themselves. A literal must end
    // on its own line; longer text is written as several literals, which ExpectStrings joins.
    bool LexString(Token* token)
    {
        token->kind = TokenKind::String;
        Advance();  // the opening quote
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                return Error(token->line, token->column, "string not closed on its line");
            const char c = m_text[m_pos];
            if (c == '"') {
                Advance();
                return true;
            }
            if (c != '\\') {
                token->text.push_back(c);
                Advance();
                continue;
            }
            // The backslash's own place is kept for errors about the escape, since the token's
            // place is that of the opening quote.
            const int line = m_line;
            const int column = m_column;
            Advance();
            // At the end of the text this NUL falls to the default case and is reported. It does
            // not mix with the \0 escape, whose character here is the digit '0'.
            const char escape = m_pos < m_text.size() ? m_text[m_pos] : '\0';
            switch (escape) {
            case '\\': token->text.push_back('\\'); break;
            case '"': token->text.push_back('"'); break;
            case 'n': token->text.push_back('\n'); break;
            case 'r': token->text.push_back('\r'); break;
            case 't': token->text.push_back('\t'); break;
            case '0': token->text.push_back('\0'); break;
            case 'u':
                if (!LexCodePoint(line, column, &token->text))
                    return false;
                // LexCodePoint has already moved past the closing brace, so the Advance after the
                // switch must be skipped or it would swallow the next character.
                continue;
            default:
                return Error(line, column,
                             "unknown escape " + Quote("\\" + std::string(m_text.substr(m_pos, FirstCharLength()))));
            }
            Advance();
        }
    }

    // \u{XXXX}: m_pos is at the 'u'.
    bool LexCodePoint(int line, int column, std::string* out)
    {
        Advance();
        if (m_pos >= m_text.size() || m_text[m_pos] != '{')
            return Error(line, column, "expected '{' after \\u");
        Advance();
        std::uint32_t value = 0;
        int digits = 0;
        // Reads up to seven digits, one more than allowed, so that a longer run is noticed below.
        // Seven hex digits need 28 bits, so value cannot overflow.
        while (m_pos < m_text.size() && lc::HexDigitValue(m_text[m_pos]) >= 0 && digits < 7) {
            value = value * 16 + static_cast<std::uint32_t>(lc::HexDigitValue(m_text[m_pos]));
            ++digits;
            Advance();
        }
        if (digits == 0 || digits > 6 || m_pos >= m_text.size() || m_text[m_pos] != '}')
            return Error(line, column, "a \\u{...} escape takes 1 to 6 hex digits and a '}'");
        Advance();
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form. Run checked only the
        // script's raw bytes, so letting one through here would put invalid text into a token.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return Error(line, column, "\\u{...} names no Unicode character");
        AppendUtf8(value, out);
        return true;
    }

    std::string_view m_text;
    std::string* m_error;
    const std::string& m_file;
    // Byte offset of the next unread character; the line and column below describe the same place.
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

}  // namespace

// Parses the tokens of one script into the compiler's content. Statements and data items
// are looked up in tables, so a new statement is one more row and one more member.
class ScriptParser {
public:
    // Owns the tokens, the file name and the folder but only refers to the compiler, which must
    // outlive it. Each script gets a new parser, so its code page starts at the default again.
    ScriptParser(ScriptCompiler& compiler, std::vector<Token> tokens, std::string file,
                 std::filesystem::path folder)
        : m_compiler(compiler), m_tokens(std::move(tokens)), m_file(std::move(file)),
          m_folder(std::move(folder))
    {
    }

    // One turn for each statement. A parse function is entered with m_next just past the keyword
    // and must leave it on the first token after the statement. There is no recovery: the first
    // error ends the script, and by then the statements before it have already been added to the
    // compiler's content.
    bool Run()
    {
        while (m_next < m_tokens.size()) {
            const Token keyword = m_tokens[m_next];
            if (keyword.kind != TokenKind::Word)
                return Error(keyword, "expected a statement (codepage, string, data, menu, accelerators, dialog, pipl, aete, "
                                      "version or cursor)");
            const std::span<const Statement> statements = Statements();
            const auto statement =
                std::find_if(statements.begin(), statements.end(),
                             [&](const Statement& s) { return keyword.text == s.keyword; });
            if (statement == statements.end())
                return Error(keyword, "unknown statement " + Quote(keyword.text));
            ++m_next;
            // The keyword is handed on because the function needs its place, both for errors and
            // to record where the resource is defined.
            if (!(this->*statement->parse)(keyword))
                return false;
        }
        return true;
    }

private:
    using StatementParse = bool (ScriptParser::*)(const Token& keyword);
    struct Statement {
        const char* keyword;
        StatementParse parse;
    };
    static std::span<const Statement> Statements();

    // Item and the type of its parse function refer to each other, so the struct is declared ahead
    // of the alias.
    struct Item;
    using ItemParse = bool (ScriptParser::*)(const Token& keyword, const Item& item,
                                             std::vector<std::uint8_t>* bytes);
    // The number items share one function and differ only in width and range. The other items do
    // not read these three fields.
    struct Item {
        const char* keyword;
        ItemParse parse;
        int width;             // bytes per number, for the number items
        std::int64_t minimum;  // their range
        std::int64_t maximum;
    };
    static std::span<const Item> Items();

    // The message goes into the compiler, where it is still available after the parser is gone.
    bool Error(int line, int column, const std::string& message)
    {
        m_compiler.m_error =
            m_file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
        return false;
    }
    bool Error(const Token& token, const std::string& message)
    {
        return Error(token.line, token.column, message);
    }
    // An error at the end of the script, after its last token.
    bool ErrorAtEnd(const std::string& message)
    {
        if (m_tokens.empty())
            return Error(1, 1, message);
        const Token& last = m_tokens.back();
        return Error(last.line, last.column, message);
    }

    // The same file:line:column form that starts an error message, used to point at an earlier
    // definition.
    std::string PlaceText(const ScriptPlace& place) const
    {
        return place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
    }

    ScriptPlace PlaceOf(const Token& token) const { return {m_file, token.line, token.column}; }

    // False once the tokens have run out, so callers can look ahead without a bounds test of their
    // own.
    bool AtKind(TokenKind kind) const
    {
        return m_next < m_tokens.size() && m_tokens[m_next].kind == kind;
    }

    // Takes one number and checks it against both limits, which are themselves allowed. A missing
    // number is reported at the token standing in its place, or at the last token when the script
    // has ended. *value is written only on success.
    bool ExpectNumber(const char* what, std::int64_t minimum, std::int64_t maximum,
                      std::int64_t* value)
    {
        if (!AtKind(TokenKind::Number))
            return m_next < m_tokens.size() ? Error(m_tokens[m_next], std::string("expected ") + what)
                                            : ErrorAtEnd(std::string("expected ") + what + " after this");
        const Token& token = m_tokens[m_next++];
        if (token.number < minimum || token.number > maximum)
            return Error(token, std::string(what) + " " + std::to_string(token.number) +
                                    " is out of range " + std::to_string(minimum) + ".." +
                                    std::to_string(maximum));
        *value = token.number;
        return true;
    }

    // One string literal, or several in a row joined into one.
    bool ExpectStrings(const char* what, std::string* text, Token* first)
    {
        // *first receives the opening literal, so errors about the joined text can point at it.
        // All neighbouring literals are taken, so two texts that follow each other need another
        // token between them or must be read with ExpectOneString.
        if (!AtKind(TokenKind::String))
            return m_next < m_tokens.size() ? Error(m_tokens[m_next], std::string("expected ") + what)
                                            : ErrorAtEnd(std::string("expected ") + what + " after this");
        *first = m_tokens[m_next];
        text->clear();
        while (AtKind(TokenKind::String))
            *text += m_tokens[m_next++].text;
        return true;
    }

    // Fixes the code page of this script once its first resource appears, and holds every
    // script of one output to the same one: the file records a single code page.
    bool SettleCodePage(const Token& statement)
    {
        // Only the first resource of a script has work to do here. After it the code page cannot
        // change, because ParseCodePage refuses the statement once m_resourceSeen is set.
        if (m_resourceSeen)
            return true;
        m_resourceSeen = true;
        // The first resource of all scripts decides for the output, and its place is kept so that
        // a later mismatch can name it. A script without resources does not get this far and fixes
        // nothing.
        if (!m_compiler.m_codePageFixed) {
            m_compiler.m_codePageFixed = true;
            m_compiler.m_codePagePlace = PlaceOf(statement);
            m_compiler.m_content.codePage = m_codePage;
            return true;
        }
        if (m_compiler.m_content.codePage != m_codePage)
            return Error(statement, "code page " + std::to_string(m_codePage) +
                                        " differs from code page " +
                                        std::to_string(m_compiler.m_content.codePage) + " of " +
                                        PlaceText(m_compiler.m_codePagePlace));
        return true;
    }

    bool ParseCodePage(const Token& keyword)
    {
        if (m_codePageDeclared)
            return Error(keyword, "codepage is given twice");
        if (m_resourceSeen)
            return Error(keyword, "codepage must come before the first resource");
        // Remembers the number's index, because ExpectNumber moves past it before the code page is
        // tried.
        const std::size_t at = m_next;
        std::int64_t value = 0;
        if (!ExpectNumber("code page", 1, 65535, &value))
            return false;
        std::string probe;
        // Converting a single ASCII letter shows whether the converter knows this code page; the
        // converted text itself is not used.
        if (Utf8ToCodePage("A", static_cast<std::uint32_t>(value), &probe) != kNoErr)
            return Error(m_tokens[at], "code page " + std::to_string(value) + " is not known");
        m_codePage = static_cast<std::uint32_t>(value);
        m_codePageDeclared = true;
        return true;
    }

    // Syntax: the keyword, an optional group and colon, the id, then the text. A group left out is
    // 0, so string 7 and string 0:7 are the same resource and clash.
    bool ParseString(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        std::int64_t group = 0;
        std::int64_t id = 0;
        // A group and an id look alike, and only a colon after the number tells them apart, so the
        // test looks one token further before anything is consumed.
        const bool grouped = m_next + 1 < m_tokens.size() && m_tokens[m_next + 1].kind == TokenKind::Colon;
        if (grouped) {
            if (!ExpectNumber("string group", 0, 65535, &group))
                return false;
            ++m_next;  // the colon
        }
        if (!ExpectNumber("string id", 0, 65535, &id))
            return false;
        std::string text;
        Token first;
        if (!ExpectStrings("the string's text in quotes", &text, &first))
            return false;
        if (text.find('\0') != std::string::npos)
            return Error(first, "a string cannot hold a NUL character; use a data resource");
        // Converted only to make sure that the code page has each character. The content keeps the
        // UTF-8 text, and this copy is dropped.
        std::string converted;
        if (!ConvertExactly(text, m_codePage, &converted))
            return Error(first, "the text has characters that code page " +
                                    std::to_string(m_codePage) + " lacks");
        // ExpectNumber has held both values to 0..65535, so the casts lose nothing. On a
        // duplicate, emplace leaves the existing entry alone, and the place stored in it is the
        // one the message names.
        const auto key = std::make_pair(static_cast<std::uint16_t>(group), static_cast<std::uint16_t>(id));
        const auto [it, added] = m_compiler.m_stringPlaces.emplace(key, PlaceOf(keyword));
        if (!added)
            return Error(keyword, "string " + std::to_string(group) + ":" + std::to_string(id) +
                                      " is already defined at " + PlaceText(it->second));
        // Reached only after the duplicate test, so the content holds one string for each group
        // and id.
        m_compiler.m_content.strings.push_back({key.first, key.second, std::move(text)});
        return true;
    }

    bool ParseData(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        std::int64_t type = 0;
        if (AtKind(TokenKind::Word)) {
            const Token& word = m_tokens[m_next++];
            // Gives 0 for a word it does not know, which is why type 0 can be written only as a
            // number.
            type = FindPluginResourceType(word.text);
            if (type == 0)
                return Error(word, "unknown data type " + Quote(word.text) +
                                       " (a number, PIPL, AETE, PIMI, _8BFM, FLTD or TIFF)");
        } else if (!ExpectNumber("data type", 0, 65535, &type)) {
            return false;
        }
        ResDataItem item;
        item.type = static_cast<std::uint16_t>(type);
        std::string label;
        if (AtKind(TokenKind::String)) {
            Token first;
            if (!ExpectStrings("a name", &item.name, &first))
                return false;
            // The name is stored as typed, with no code page conversion, so each byte must pass
            // IsResNameByte. An empty name has to be refused, because emptiness is what marks a
            // resource as numbered further down.
            if (item.name.empty() || item.name.size() > kResMaxNameLength ||
                !std::all_of(item.name.begin(), item.name.end(),
                             [](char c) { return IsResNameByte(static_cast<std::uint8_t>(c)); }))
                return Error(first, "a resource name is 1 to 255 printable ASCII characters");
            label = "\"" + item.name + "\"";
        } else {
            std::int64_t id = 0;
            if (!ExpectNumber("data id or name", 0, 65535, &id))
                return false;
            item.id = static_cast<std::uint16_t>(id);
            label = std::to_string(id);
        }
        if (!AtKind(TokenKind::LeftBrace))
            return m_next < m_tokens.size() ? Error(m_tokens[m_next], "expected '{'")
                                            : ErrorAtEnd("expected '{' after this");
        // Copied so that a block that is never closed can be reported at its opening brace.
        const Token open = m_tokens[m_next++];
        if (!ParseDataItems(open, &item.bytes))
            return false;
        // Numbered and named resources of one type do not collide: the name "7" and the id 7 give
        // different keys, because the second field differs.
        const ScriptCompiler::DataKey key{item.type, !item.name.empty(), item.id, item.name};
        const auto [it, added] = m_compiler.m_dataPlaces.emplace(key, PlaceOf(keyword));
        if (!added)
            return Error(keyword, "data " + std::to_string(type) + " " + label +
                                      " is already defined at " + PlaceText(it->second));
        m_compiler.m_content.data.push_back(std::move(item));
        return true;
    }

    // The items of a data block up to its closing '}'; `open` is the block's '{'.
    bool ParseDataItems(const Token& open, std::vector<std::uint8_t>* bytes)
    {
        // Items are appended in script order with no padding: u8 1 u16 2 gives 01 02 00. An empty
        // block is accepted and adds nothing. The property statement of a pipl block reads its
        // data through this function as well.
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next];
            if (token.kind == TokenKind::RightBrace) {
                ++m_next;
                return true;
            }
            if (token.kind != TokenKind::Word)
                return Error(token, "expected a data item or '}'");
            const std::span<const Item> items = Items();
            const auto entry = std::find_if(items.begin(), items.end(),
                                            [&](const Item& i) { return token.text == i.keyword; });
            if (entry == items.end())
                return Error(token, "unknown data item " + Quote(token.text) +
                                        " (u8 i8 u16 i16 u32 i32 hex text textz file)");
            ++m_next;
            if (!(this->*entry->parse)(token, *entry, bytes))
                return false;
        }
    }

    bool Append(const Token& token, std::vector<std::uint8_t>* bytes, std::string_view more)
    {
        // The new size is worked out before inserting, so a refused item leaves the bytes as they
        // were. Numbers, hex, text and files all pass through this test.
        if (bytes->size() + more.size() > kMaxDataSize)
            return Error(token, "the data resource grows past 4 GiB");
        bytes->insert(bytes->end(), more.begin(), more.end());
        return true;
    }

    bool ParseNumbers(const Token& keyword, const Item& item, std::vector<std::uint8_t>* bytes)
    {
        if (!AtKind(TokenKind::Number))
            return Error(keyword, Quote(item.keyword) + " must be followed by at least one number");
        // One keyword takes all the numbers that follow it, so u8 1 2 3 appends three bytes. The
        // next word or brace ends the run.
        while (AtKind(TokenKind::Number)) {
            const Token& token = m_tokens[m_next];
            std::int64_t value = 0;
            // The keyword doubles as the name in the message, so 300 after u8 is reported as u8
            // 300 out of range 0..255.
            if (!ExpectNumber(item.keyword, item.minimum, item.maximum, &value))
                return false;
            // The low `width` bytes of the little-endian pattern: two's complement for a
            // negative number.
            char little[8];
            // For i16 -2 the eight bytes are FE followed by seven FF, and width 2 keeps FE FF. The
            // range check has made sure that the bytes cut off hold nothing but the sign or zeros.
            StoreLE64(little, static_cast<std::uint64_t>(value));
            if (!Append(token, bytes, std::string_view(little, static_cast<std::size_t>(item.width))))
                return false;
        }
        return true;
    }

    bool ParseHex(const Token&, const Item&, std::vector<std::uint8_t>* bytes)
    {
        std::string text;
        Token first;
        if (!ExpectStrings("hex digits in quotes", &text, &first))
            return false;
        std::string raw;
        int pending = -1;
        // Digits pair up across blanks and across joined literals: "4 1" "42" gives the bytes 41
        // 42. pending holds a first digit that waits for its partner, or -1 when there is none.
        for (const char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                continue;
            const int digit = lc::HexDigitValue(c);
            if (digit < 0)
                return Error(first, "hex data holds " + Quote(std::string(1, c)) + ", not a hex digit");
            if (pending < 0) {
                pending = digit;
            } else {
                raw.push_back(static_cast<char>(pending * 16 + digit));
                pending = -1;
            }
        }
        // A digit still waiting here has no partner. Appending it would mean inventing the other
        // half of the byte.
        if (pending >= 0)
            return Error(first, "hex data has an odd number of digits");
        return Append(first, bytes, raw);
    }

    bool ParseText(const Token& keyword, const Item&, std::vector<std::uint8_t>* bytes)
    {
        std::string text;
        Token first;
        if (!ExpectStrings("text in quotes", &text, &first))
            return false;
        // There is no test for NUL as there is for a string statement, since a data block is raw
        // bytes.
        std::string converted;
        if (!ConvertExactly(text, m_codePage, &converted))
            return Error(first, "the text has characters that code page " +
                                    std::to_string(m_codePage) + " lacks");
        // text and textz share this function. The NUL is added once, after all the joined
        // literals, and not after each of them.
        if (keyword.text == "textz")
            converted.push_back('\0');
        return Append(first, bytes, converted);
    }

    // Appends the raw bytes of a file named relative to the script's folder. The path is tested
    // first as text and then with links resolved, and the resolved path is the one opened.
    bool ParseFile(const Token&, const Item&, std::vector<std::uint8_t>* bytes)
    {
        std::string text;
        Token first;
        if (!ExpectStrings("a file path in quotes", &text, &first))
            return false;
        const std::filesystem::path relative(text);
        // With a root name or a leading slash, the path operator / would drop all or part of
        // m_folder, and the result would no longer be relative to the script.
        if (text.empty() || relative.has_root_name() || relative.has_root_directory())
            return Error(first, "a file path must be relative to the script's folder");
        // Normalizing folds a/../b to b and a/../../b to ../b, so a path that climbs out of the
        // folder shows it in its first element.
        const std::filesystem::path normal = relative.lexically_normal();
        if (normal.empty() || *normal.begin() == "..")
            return Error(first, "the file path leaves the script's folder");
        // A link inside the folder may still point outside it.
        std::error_code folderError;
        std::error_code targetError;
        const std::filesystem::path folder = std::filesystem::weakly_canonical(m_folder, folderError);
        const std::filesystem::path target =
            std::filesystem::weakly_canonical(m_folder / normal, targetError);
        // Compares the two paths element by element, not as strings, so a folder named scripts
        // does not match scripts2. The target lies inside when all of folder has been matched,
        // that is when folderEnd has reached its end.
        const auto [folderEnd, targetAt] =
            std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
        if (folderError || targetError || folderEnd != folder.end())
            return Error(first, "the file path leaves the script's folder");
        std::error_code error;
        // False for a folder too, and for a path that could not be examined; all of these get the
        // same message.
        if (!std::filesystem::is_regular_file(target, error))
            return Error(first, "no file " + Quote(text) + " beside the script");
        std::ifstream in(target, std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Catches a file that exists but could not be opened: the stream has failed without
        // reaching the end of the file.
        if (!in.good() && !in.eof())
            return Error(first, "cannot read " + Quote(text));
        // Puts the file beside the script itself in the list of inputs that the output depends on.
        m_compiler.m_dependencies.push_back(target.string());
        return Append(first, bytes, contents);
    }

    // --- Templates: menus, accelerator tables and dialogs. ---

    bool ExpectKind(TokenKind kind, const char* what)
    {
        // Callers that want to keep the brace token test for it first and call this only when it
        // is missing, for the message. The text in what therefore carries its own quotes.
        if (AtKind(kind)) {
            ++m_next;
            return true;
        }
        return m_next < m_tokens.size() ? Error(m_tokens[m_next], std::string("expected ") + what)
                                        : ErrorAtEnd(std::string("expected ") + what + " after this");
    }

    bool AtWord(std::string_view word) const
    {
        return AtKind(TokenKind::Word) && m_tokens[m_next].text == word;
    }

    // A text of a template: UTF-8 in the script, code-page bytes in the resource.
    bool ExpectTemplateText(const char* what, std::string* converted)
    {
        std::string text;
        Token first;
        if (!ExpectStrings(what, &text, &first))
            return false;
        if (text.find('\0') != std::string::npos)
            return Error(first, "a template text cannot hold a NUL character");
        if (!ConvertExactly(text, m_codePage, converted))
            return Error(first, "the text has characters that code page " +
                                    std::to_string(m_codePage) + " lacks");
        // Measured after the conversion, because the stored bytes are what count: a Hangul
        // character takes three bytes in the script's UTF-8 but two in code page 949.
        if (converted->size() > 0xFFFF)
            return Error(first, "a template text is at most 65535 bytes");
        return true;
    }

    // The integer id or the name of a resource, after its keyword.
    bool ParseResourceKey(ResDataItem* item, std::string* label)
    {
        // For a number item->name is left alone, and AddDataItem later tells the two forms apart
        // by whether the name is empty. The label is the same key as messages show it, with quotes
        // around a name.
        if (AtKind(TokenKind::String)) {
            Token first;
            if (!ExpectStrings("a name", &item->name, &first))
                return false;
            if (item->name.empty() || item->name.size() > kResMaxNameLength ||
                !std::all_of(item->name.begin(), item->name.end(),
                             [](char c) { return IsResNameByte(static_cast<std::uint8_t>(c)); }))
                return Error(first, "a resource name is 1 to 255 printable ASCII characters");
            *label = "\"" + item->name + "\"";
            return true;
        }
        std::int64_t id = 0;
        if (!ExpectNumber("resource id or name", 0, 65535, &id))
            return false;
        item->id = static_cast<std::uint16_t>(id);
        *label = std::to_string(id);
        return true;
    }

    // The last step of each template and plug-in statement. It shares its map with ParseData, so a
    // menu clashes with a data resource written with the same type number and key. A resource
    // reaches the content only after its whole block has been parsed and built.
    bool AddDataItem(const Token& keyword, ResDataItem item, const std::string& label)
    {
        const ScriptCompiler::DataKey key{item.type, !item.name.empty(), item.id, item.name};
        const auto [it, added] = m_compiler.m_dataPlaces.emplace(key, PlaceOf(keyword));
        if (!added)
            return Error(keyword, keyword.text + " " + label + " is already defined at " +
                                      PlaceText(it->second));
        m_compiler.m_content.data.push_back(std::move(item));
        return true;
    }

    // flags := term ('|' term)*, term := number | style name.
    bool ParseFlags(std::uint32_t* value)
    {
        *value = 0;
        // Terms are combined with a bitwise or, so their order and repeats do not matter. After a
        // '|' another term is required. Without one the flags end at once, which lets a plain
        // number follow them directly.
        for (;;) {
            if (AtKind(TokenKind::Word)) {
                const Token& token = m_tokens[m_next++];
                const std::optional<std::uint32_t> named = FindStyleName(token.text);
                if (!named)
                    return Error(token, "unknown style name " + Quote(token.text));
                *value |= *named;
            } else {
                std::int64_t number = 0;
                if (!ExpectNumber("a style (a number or a name)", 0, 0xFFFFFFFFLL, &number))
                    return false;
                *value |= static_cast<std::uint32_t>(number);
            }
            if (!AtKind(TokenKind::Bar))
                return true;
            ++m_next;
        }
    }

    bool ExpectCoordinate(const char* what, bool size, std::int16_t* value)
    {
        std::int64_t number = 0;
        // A size starts at 0 while a position may be negative. Both stop at what 16 signed bits
        // hold, so the cast below is exact.
        if (!ExpectNumber(what, size ? 0 : -32768, 32767, &number))
            return false;
        *value = static_cast<std::int16_t>(number);
        return true;
    }

    bool ExpectRectangle(std::int16_t* x, std::int16_t* y, std::int16_t* cx, std::int16_t* cy)
    {
        // The && chain reads the four numbers in script order and stops at the first one that
        // fails.
        return ExpectCoordinate("x", false, x) && ExpectCoordinate("y", false, y) &&
               ExpectCoordinate("width", true, cx) && ExpectCoordinate("height", true, cy);
    }

    // Reads one level up to its closing brace and calls itself for each pop-up with that pop-up's
    // brace and child list. depth counts the pop-ups around this level and is 0 at the top. An
    // item is built in a local variable and moved into the list once it is complete, children
    // included.
    bool ParseMenuLevel(const Token& open, int depth, std::vector<MenuTemplateItem>* items)
    {
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                return true;
            MenuTemplateItem item;
            if (token.kind == TokenKind::Word && token.text == "separator") {
                item.flags = kMenuItemSeparator;
                if (!ExpectKind(TokenKind::Semicolon, "';'"))
                    return false;
            } else if (token.kind == TokenKind::Word && token.text == "popup") {
                // Limits the recursion as well as the menu: a pop-up is refused when kMenuMaxDepth
                // others already enclose it.
                if (depth >= kMenuMaxDepth)
                    return Error(token, "pop-ups nest at most " + std::to_string(kMenuMaxDepth) +
                                            " deep");
                item.flags = kMenuItemPopup;
                if (!ExpectTemplateText("the pop-up's text in quotes", &item.text))
                    return false;
                // ExpectKind is sure to fail here and is called for its message. The token is then
                // taken by hand, because the nested level needs it to report a missing '}'.
                if (!AtKind(TokenKind::LeftBrace))
                    return ExpectKind(TokenKind::LeftBrace, "'{'");
                const Token inner = m_tokens[m_next++];
                if (!ParseMenuLevel(inner, depth + 1, &item.children))
                    return false;
            } else if (token.kind == TokenKind::Word && token.text == "item") {
                std::int64_t command = 0;
                if (!ExpectTemplateText("the item's text in quotes", &item.text) ||
                    !ExpectNumber("command id", 0, 65535, &command))
                    return false;
                item.command = static_cast<std::uint16_t>(command);
                // The options may come in any order and may be repeated. A pop-up takes none: its
                // brace must follow its text, and it ends at '}' without a semicolon.
                while (AtWord("grayed") || AtWord("checked"))
                    item.flags |= m_tokens[m_next++].text == "grayed" ? kMenuItemGrayed
                                                                      : kMenuItemChecked;
                if (!ExpectKind(TokenKind::Semicolon, "';' or an option (grayed, checked)"))
                    return false;
            } else {
                return Error(token, "expected popup, item, separator or '}'");
            }
            items->push_back(std::move(item));
        }
    }

    bool ParseMenu(const Token& keyword)
    {
        // Has to come before the first text is read: item texts are stored in the code page, so it
        // may not change afterwards.
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = RT_MENU;
        std::string label;
        if (!ParseResourceKey(&item, &label))
            return false;
        if (!AtKind(TokenKind::LeftBrace))
            return ExpectKind(TokenKind::LeftBrace, "'{'");
        const Token open = m_tokens[m_next++];
        MenuTemplate menu;
        if (!ParseMenuLevel(open, 0, &menu.items))
            return false;
        if (BuildMenuTemplate(menu, &item.bytes) != kNoErr)
            return Error(keyword, "the menu has more than 65535 items");
        return AddDataItem(keyword, std::move(item), label);
    }

    // key := "c" (a character) | "^C" (a control character) | VK_NAME | number.
    bool ParseAcceleratorEntry(const Token& first, AcceleratorTemplateItem* entry)
    {
        // These two remember how the key was written. The checks on the options below need that,
        // and the entry's flags alone do not tell.
        bool virtualName = false;
        bool control = false;
        if (first.kind == TokenKind::String) {
            const std::string& key = first.text;
            // "^C" becomes 3 and "^Z" becomes 26, the ASCII control codes, and "^c" gives the same
            // code as "^C". A lone "^" is a single character and falls to the printable case.
            if (key.size() == 2 && key[0] == '^' && key[1] >= 'A' && key[1] <= 'Z') {
                control = true;
                entry->key = static_cast<std::uint16_t>(key[1] - 'A' + 1);
            } else if (key.size() == 2 && key[0] == '^' && key[1] >= 'a' && key[1] <= 'z') {
                control = true;
                entry->key = static_cast<std::uint16_t>(key[1] - 'a' + 1);
            } else if (key.size() == 1 && key[0] > ' ' && key[0] <= '~') {
                entry->key = static_cast<std::uint8_t>(key[0]);
            } else {
                return Error(first, "a key is one printable ASCII character, ^A..^Z, a VK_ name or a number");
            }
        } else if (first.kind == TokenKind::Word) {
            const std::optional<std::uint16_t> code = FindVirtualKeyName(first.text);
            if (!code)
                return Error(first, "unknown key name " + Quote(first.text));
            // A VK_ name sets the virtual-key flag by itself, so modifiers can follow it without
            // the word virtkey.
            entry->key = *code;
            entry->flags |= kAccelVirtKey;
            virtualName = true;
        } else if (first.kind == TokenKind::Number) {
            if (first.number < 1 || first.number > 255)
                return Error(first, "key " + std::to_string(first.number) + " is out of range 1..255");
            // A number stays a character code unless the option virtkey follows.
            entry->key = static_cast<std::uint16_t>(first.number);
        } else {
            return Error(first, "expected a key or '}'");
        }
        std::int64_t command = 0;
        if (!ExpectNumber("command id", 0, 65535, &command))
            return false;
        entry->command = static_cast<std::uint16_t>(command);
        while (AtKind(TokenKind::Word)) {
            const Token& option = m_tokens[m_next];
            // A result of 0 stands for an unknown word, so this chain relies on each of the four
            // flags being non-zero.
            const std::uint16_t flag = option.text == "virtkey"   ? kAccelVirtKey
                                       : option.text == "shift"   ? kAccelShift
                                       : option.text == "control" ? kAccelControl
                                       : option.text == "alt"     ? kAccelAlt
                                                                  : 0;
            if (flag == 0)
                return Error(option, "unknown option " + Quote(option.text) +
                                         " (virtkey shift control alt)");
            // The key has already been turned into a control code such as 3, which as a
            // virtual-key number would mean another key.
            if (flag == kAccelVirtKey && control)
                return Error(option, "a control character (^X) is not a virtual key");
            entry->flags |= flag;
            ++m_next;
        }
        // Tested after the loop because options come in any order: "a" 5 shift virtkey is as good
        // as "a" 5 virtkey shift.
        if ((entry->flags & kAccelModifiers) != 0 && (entry->flags & kAccelVirtKey) == 0)
            return Error(first, "shift, control and alt need a virtual key (virtkey)");
        // Virtual-key codes of letters are those of the capitals, so "a" with virtkey is stored as
        // 0x41; 0x61 would be a different key. Without virtkey the case is kept, as the entry then
        // means the character.
        if ((entry->flags & kAccelVirtKey) != 0 && !virtualName && first.kind == TokenKind::String &&
            entry->key >= 'a' && entry->key <= 'z')
            entry->key = static_cast<std::uint16_t>(entry->key - 'a' + 'A');  // keys, not letters
        return ExpectKind(TokenKind::Semicolon, "';' or an option (virtkey shift control alt)");
    }

    bool ParseAccelerators(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = RT_ACCELERATOR;
        std::string label;
        if (!ParseResourceKey(&item, &label))
            return false;
        if (!AtKind(TokenKind::LeftBrace))
            return ExpectKind(TokenKind::LeftBrace, "'{'");
        const Token open = m_tokens[m_next++];
        AcceleratorTemplate table;
        // Each turn reads one entry through its semicolon. The first token is taken here, so that
        // a '}' can end the table before ParseAcceleratorEntry sees it.
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token first = m_tokens[m_next++];
            if (first.kind == TokenKind::RightBrace)
                break;
            AcceleratorTemplateItem entry;
            if (!ParseAcceleratorEntry(first, &entry))
                return false;
            table.items.push_back(entry);
        }
        if (BuildAcceleratorTemplate(table, &item.bytes) != kNoErr)
            return Error(keyword, "the table has more than 65535 entries");
        return AddDataItem(keyword, std::move(item), label);
    }

    // The shorthand control kinds: class, default style, whether a text comes first.
    struct ControlKind {
        const char* keyword;
        const char* className;
        std::uint32_t style;
        // When false, the id follows the keyword directly, as in edittext, and a text in that
        // place is an error.
        bool hasText;
        // Bits that name the control's type: a type given in the script replaces the
        // default's (CBS_DROPDOWN, 2, on the combo box's default CBS_SIMPLE, 1, is a drop-down
        // combo box, not 3, a drop-down list).
        std::uint32_t typeMask = 0;
    };

    static std::span<const ControlKind> ControlKinds()
    {
        static constexpr std::uint32_t kTabStop = 0x00010000;
        static constexpr std::uint32_t kGroup = 0x00020000;
        static constexpr std::uint32_t kBorder = 0x00800000;
        // The rows hold only what differs between kinds; the child and visible bits are added by
        // ParseDialogStatement. combobox alone has a typeMask, and with the other rows the
        // script's flags are simply added to the default style.
        static constexpr ControlKind kKinds[] = {
            {"pushbutton", "BUTTON", 0x0 | kTabStop, true},
            {"defpushbutton", "BUTTON", 0x1 | kTabStop, true},
            {"checkbox", "BUTTON", 0x2 | kTabStop, true},
            {"autocheckbox", "BUTTON", 0x3 | kTabStop, true},
            {"radiobutton", "BUTTON", 0x4, true},
            {"autoradiobutton", "BUTTON", 0x9, true},
            {"groupbox", "BUTTON", 0x7, true},
            {"edittext", "EDIT", kBorder | kTabStop, false},
            {"ltext", "STATIC", 0x0 | kGroup, true},
            {"rtext", "STATIC", 0x2 | kGroup, true},
            {"ctext", "STATIC", 0x1 | kGroup, true},
            {"listbox", "LISTBOX", 0x1 | kBorder, false},
            {"combobox", "COMBOBOX", 0x1 | kTabStop, false, 0x3},
            {"scrollbar", "SCROLLBAR", 0x0, false},
        };
        return kKinds;
    }

    // Handles one statement of a dialog block through its semicolon; the caller has already taken
    // the first token. A word that is not caption, style, font or control is looked up among the
    // shorthand controls. Items are kept in the order they are written.
    bool ParseDialogStatement(const Token& token, DialogTemplate* dialog)
    {
        static constexpr std::uint32_t kChildVisible = 0x40000000 | 0x10000000;
        static constexpr std::uint32_t kCaption = 0x00C00000;
        static constexpr std::uint32_t kSetFont = 0x40;
        if (token.kind != TokenKind::Word)
            return Error(token, "expected a dialog statement or '}'");
        if (token.text == "caption") {
            if (!ExpectTemplateText("the caption in quotes", &dialog->caption))
                return false;
            dialog->style |= kCaption;
        } else if (token.text == "style") {
            // The statement replaces the style gathered so far, the default included. With a
            // caption given earlier, style 0x80000000 ends as 0x80C00000.
            std::uint32_t style = 0;
            if (!ParseFlags(&style))
                return false;
            // The caption and font statements keep their bits whatever the order.
            dialog->style = style | (dialog->style & (dialog->caption.empty() ? 0 : kCaption)) |
                            (dialog->style & (dialog->pointSize != 0 ? kSetFont : 0));
        } else if (token.text == "font") {
            std::int64_t size = 0;
            if (!ExpectNumber("font size in points", 1, 255, &size) ||
                !ExpectTemplateText("the font face in quotes", &dialog->faceName))
                return false;
            if (dialog->faceName.empty())
                return Error(token, "the font needs a face name");
            // A point size other than 0 also records that a font was given, which is what the
            // style statement tests. The lower limit of 1 on the number keeps that sign reliable.
            dialog->pointSize = static_cast<std::uint16_t>(size);
            dialog->style |= kSetFont;
        } else if (token.text == "control") {
            // The general form: text, id, class, style and rectangle. The id between the two texts
            // matters, because ExpectStrings would otherwise join them into one.
            DialogTemplateItem item;
            std::int64_t id = 0;
            Token classToken;
            if (!ExpectTemplateText("the control's text in quotes", &item.text) ||
                !ExpectNumber("item id", 0, 65535, &id))
                return false;
            if (AtKind(TokenKind::String))
                classToken = m_tokens[m_next];
            if (!ExpectStrings("the class name in quotes", &item.className, &classToken))
                return false;
            if (item.className.empty() || item.className.size() > kResMaxNameLength ||
                !std::all_of(item.className.begin(), item.className.end(),
                             [](char c) { return IsResNameByte(static_cast<std::uint8_t>(c)); }))
                return Error(classToken, "a class name is 1 to 255 printable ASCII characters");
            // ParseFlags ends at the first term with no '|' after it, so the next number is read
            // as x. Here the style comes before the rectangle and is required, while in the
            // shorthand form it comes last and may be left out.
            if (!ParseFlags(&item.style) || !ExpectRectangle(&item.x, &item.y, &item.cx, &item.cy))
                return false;
            item.id = static_cast<std::uint16_t>(id);
            // Added to each control, so a script does not write these bits and cannot leave them
            // out.
            item.style |= kChildVisible;
            dialog->items.push_back(std::move(item));
        } else {
            const std::span<const ControlKind> kinds = ControlKinds();
            const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                           [&](const ControlKind& k) { return token.text == k.keyword; });
            if (kind == kinds.end())
                return Error(token, "unknown dialog statement " + Quote(token.text));
            DialogTemplateItem item;
            std::int64_t id = 0;
            if (kind->hasText && !ExpectTemplateText("the control's text in quotes", &item.text))
                return false;
            if (!ExpectNumber("item id", 0, 65535, &id) ||
                !ExpectRectangle(&item.x, &item.y, &item.cx, &item.cy))
                return false;
            std::uint32_t more = 0;
            // With nothing but a semicolon after the rectangle, more stays 0 and the default style
            // stands as it is.
            if (!AtKind(TokenKind::Semicolon) && !ParseFlags(&more))
                return false;
            item.id = static_cast<std::uint16_t>(id);
            item.className = kind->className;
            // For a combobox with flags 0x2, the default's type bit 0x1 is cleared first and the
            // final style is 0x50010002. With flags 0x100 the two type bits are not touched by the
            // script, so the default type stays and the result is 0x50010101.
            const std::uint32_t base =
                (more & kind->typeMask) != 0 ? kind->style & ~kind->typeMask : kind->style;
            item.style = base | more | kChildVisible;
            dialog->items.push_back(std::move(item));
        }
        // Each branch above stops in front of the semicolon, so this one test closes them all.
        return ExpectKind(TokenKind::Semicolon, "';'");
    }

    bool ParseDialog(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = RT_DIALOG;
        std::string label;
        if (!ParseResourceKey(&item, &label))
            return false;
        DialogTemplate dialog;
        // Without a style statement a dialog is a bordered pop-up with a system menu.
        dialog.style = 0x80000000 | 0x00800000 | 0x00080000;
        // The rectangle belongs to the head, between the key and the brace, and cannot be left
        // out.
        if (!ExpectRectangle(&dialog.x, &dialog.y, &dialog.cx, &dialog.cy))
            return false;
        if (!AtKind(TokenKind::LeftBrace))
            return ExpectKind(TokenKind::LeftBrace, "'{'");
        const Token open = m_tokens[m_next++];
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                break;
            // Statements fill the one dialog in turn, and the bytes are built only after the
            // closing brace, when caption, font and style are final.
            if (!ParseDialogStatement(token, &dialog))
                return false;
        }
        if (BuildDialogTemplate(dialog, &item.bytes) != kNoErr)
            return Error(keyword, "the dialog has more than 65535 items or too much text");
        return AddDataItem(keyword, std::move(item), label);
    }

    // --- Plug-in resources: property list, terminology, version block, cursors. ---

    // Exactly one string literal (adjacent literals are separate values here).
    bool ExpectOneString(const char* what, Token* token)
    {
        // For places where neighbouring literals are different values: an aete parameter writes
        // its name, key and type side by side, and ExpectStrings would merge the three.
        if (!AtKind(TokenKind::String))
            return m_next < m_tokens.size() ? Error(m_tokens[m_next], std::string("expected ") + what)
                                            : ErrorAtEnd(std::string("expected ") + what + " after this");
        *token = m_tokens[m_next++];
        return true;
    }

    bool ExpectCode(const char* what, std::uint32_t* code)
    {
        Token token;
        if (!ExpectOneString(what, &token))
            return false;
        // The message quotes what was written, so a code that is one character short can be seen
        // at once.
        if (!GetFourCharCode(token.text, code))
            return Error(token, std::string(what) + " must be four printable ASCII characters, not " +
                                    Quote(token.text));
        return true;
    }

    // A text stored in the script's code page, NUL-free, at most 255 bytes once converted.
    bool ExpectShortText(const char* what, std::string* converted)
    {
        Token token;
        if (!ExpectOneString(what, &token))
            return false;
        if (token.text.find('\0') != std::string::npos)
            return Error(token, "this text cannot hold a NUL character");
        if (!ConvertExactly(token.text, m_codePage, converted))
            return Error(token, "the text has characters that code page " +
                                    std::to_string(m_codePage) + " lacks");
        // Counts converted bytes, not characters. 255 is also the most that the length byte of a
        // Pascal string can express, and the name and category properties are stored as such
        // strings.
        if (converted->size() > 255)
            return Error(token, "this text is longer than 255 bytes in code page " +
                                    std::to_string(m_codePage));
        return true;
    }

    bool ExpectOpenBrace(Token* open)
    {
        if (!AtKind(TokenKind::LeftBrace))
            return ExpectKind(TokenKind::LeftBrace, "'{'");
        *open = m_tokens[m_next++];
        return true;
    }

    // Fixes the byte order whatever machine the compiler runs on: 0x00010002 gives 02 00 01 00.
    static std::vector<std::uint8_t> LittleEndian32(std::uint32_t value)
    {
        std::vector<std::uint8_t> bytes(4);
        StoreLE32(bytes.data(), value);
        return bytes;
    }

    // One property statement of a pipl block; `token` is its keyword.
    bool ParsePiplProperty(const Token& token, PiplProperty* property)
    {
        static constexpr std::uint32_t kGreyMode = 0x40;
        static constexpr std::uint32_t kRgbMode = 0x10;
        // Each shorthand statement sets this key, and it is copied to the property at the end. The
        // property statement writes property->key itself and returns before that copy.
        std::uint32_t key = 0;
        if (token.kind != TokenKind::Word)
            return Error(token, "expected a property statement or '}'");
        if (token.text == "property") {
            if (!ExpectCode("the property key", &property->key))
                return false;
            // This form takes the same items as a data statement. It ends at its closing brace,
            // with no semicolon after it.
            Token open;
            return ExpectOpenBrace(&open) && ParseDataItems(open, &property->data);
        }
        if (token.text == "kind") {
            std::uint32_t code = 0;
            if (!ExpectCode("the kind code", &code))
                return false;
            // The result is dropped here and below because each literal is four printable
            // characters, which is all that the conversion asks for.
            static_cast<void>(GetFourCharCode("kind", &key));
            property->data = LittleEndian32(code);
        } else if (token.text == "version") {
            std::int64_t major = 0;
            std::int64_t minor = 0;
            if (!ExpectNumber("major version", 0, 65535, &major) ||
                !ExpectNumber("minor version", 0, 65535, &minor))
                return false;
            static_cast<void>(GetFourCharCode("vers", &key));
            // Version 1 2 becomes 0x00010002. Each part has been held to 65535, so the minor
            // number cannot spill into the major one.
            property->data =
                LittleEndian32(static_cast<std::uint32_t>((major << 16) | minor));
        } else if (token.text == "name" || token.text == "category") {
            std::string text;
            if (!ExpectShortText("the text in quotes", &text))
                return false;
            static_cast<void>(GetFourCharCode(token.text == "name" ? "name" : "catg", &key));
            // Not tested for failure, since ExpectShortText has already limited the text to 255
            // bytes.
            static_cast<void>(MakePascalPropertyData(text, &property->data));
        } else if (token.text == "entry") {
            Token name;
            if (!ExpectOneString("the entry point's name in quotes", &name))
                return false;
            // A space is refused here, unlike in the field names of a version block. The name is
            // then used as typed, with no code page conversion.
            if (name.text.empty() || name.text.size() > 255 ||
                !std::all_of(name.text.begin(), name.text.end(),
                             [](char c) { return c > 0x20 && c <= 0x7E; }))
                return Error(name, "an entry point name is 1 to 255 printable ASCII characters");
            static_cast<void>(GetFourCharCode("wx86", &key));
            property->data = MakeEntryPropertyData(name.text);
        } else if (token.text == "modes") {
            std::uint32_t modes = 0;
            // Without this test the loop below would not run at all, and an empty list would be
            // stored as 0.
            if (AtKind(TokenKind::Semicolon))
                return Error(token, "modes needs at least one mode (grey, rgb or a number)");
            // Modes add up: grey rgb gives 0x40 | 0x10, that is 0x50. If the script ends before
            // the semicolon, AtKind fails for both kinds and ExpectNumber reports the end, so the
            // loop cannot run on.
            while (!AtKind(TokenKind::Semicolon)) {
                if (AtKind(TokenKind::Word)) {
                    const Token& mode = m_tokens[m_next++];
                    if (mode.text == "grey")
                        modes |= kGreyMode;
                    else if (mode.text == "rgb")
                        modes |= kRgbMode;
                    else
                        return Error(mode, "unknown mode " + Quote(mode.text) + " (grey, rgb or a number)");
                } else {
                    std::int64_t number = 0;
                    if (!ExpectNumber("a mode (grey, rgb or a number)", 0, 0xFFFF, &number))
                        return false;
                    modes |= static_cast<std::uint32_t>(number);
                }
            }
            static_cast<void>(GetFourCharCode("mode", &key));
            property->data = LittleEndian32(modes);
        } else if (token.text == "fici") {
            // Takes the whole run of numbers first and checks the count afterwards: eight bytes
            // make two cases, while six are refused.
            while (AtKind(TokenKind::Number)) {
                std::int64_t byte = 0;
                if (!ExpectNumber("a case byte", 0, 255, &byte))
                    return false;
                property->data.push_back(static_cast<std::uint8_t>(byte));
            }
            if (property->data.empty() || property->data.size() % 4 != 0)
                return Error(token, "fici takes four bytes for each case (input, output, flags 1, "
                                    "flags 2)");
            static_cast<void>(GetFourCharCode("fici", &key));
        } else if (token.text == "terminology") {
            std::uint32_t classCode = 0;
            std::uint32_t eventCode = 0;
            std::int64_t id = 0;
            if (!ExpectCode("the class code", &classCode) || !ExpectCode("the event code", &eventCode) ||
                !ExpectNumber("terminology resource id", 0, 65535, &id))
                return false;
            static_cast<void>(GetFourCharCode("hstm", &key));
            property->data =
                MakeTerminologyPropertyData(classCode, eventCode, static_cast<std::uint16_t>(id));
        } else {
            return Error(token, "unknown property statement " + Quote(token.text) +
                                    " (kind version name category entry modes fici terminology "
                                    "property)");
        }
        // Reached by the shorthand statements only, each of which has put its code into key.
        property->key = key;
        return ExpectKind(TokenKind::Semicolon, "';'");
    }

    bool ParsePipl(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = kResTypePipl;
        std::string label;
        Token open;
        if (!ParseResourceKey(&item, &label) || !ExpectOpenBrace(&open))
            return false;
        // One vendor code for the whole list; a key written out with the property statement gets
        // it as well.
        std::uint32_t vendor = 0;
        static_cast<void>(GetFourCharCode("8BIM", &vendor));
        std::vector<PiplProperty> properties;
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                break;
            PiplProperty property;
            property.vendor = vendor;
            if (!ParsePiplProperty(token, &property))
                return false;
            // Compares keys, not keywords, so the kind statement clashes with a property statement
            // whose key is "kind".
            const bool repeated = std::any_of(properties.begin(), properties.end(),
                                              [&](const PiplProperty& p) { return p.key == property.key; });
            if (repeated)
                return Error(token, "this property key is already in the list");
            // Moved only after the comparison, which still needs the key, and kept in script
            // order.
            properties.push_back(std::move(property));
        }
        if (BuildPipl(properties, &item.bytes) != kNoErr)
            return Error(keyword, "a property's data passes 2 GiB");
        return AddDataItem(keyword, std::move(item), label);
    }

    bool ParseAeteEnumeration(const Token& keyword, AeteEnumeration* enumeration)
    {
        Token open;
        if (!ExpectCode("the enumeration's type code", &enumeration->type) || !ExpectOpenBrace(&open))
            return false;
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            // The brace must be tested ahead of ExpectShortText, which would report it as a
            // missing name. Values end with a semicolon, the enumeration itself with its brace.
            if (AtKind(TokenKind::RightBrace)) {
                ++m_next;
                break;
            }
            AeteEnumValue value;
            if (!ExpectShortText("the value's name in quotes or '}'", &value.name) ||
                !ExpectCode("the value code", &value.code) || !ExpectKind(TokenKind::Semicolon, "';'"))
                return false;
            enumeration->values.push_back(std::move(value));
        }
        // Can be known only once the block has closed, so the error points back at the keyword.
        if (enumeration->values.empty())
            return Error(keyword, "an enumeration needs at least one value");
        return true;
    }

    bool ParseAete(const Token& keyword)
    {
        static constexpr std::uint16_t kDirectParameterFlags = 0xB000;
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = kResTypeAete;
        std::string label;
        Token open;
        if (!ParseResourceKey(&item, &label) || !ExpectOpenBrace(&open))
            return false;
        AeteTerminology terminology;
        // The reply type, the direct type and the direct flags are set here for good, as the block
        // has no statement that changes them.
        static_cast<void>(GetFourCharCode("null", &terminology.replyType));
        static_cast<void>(GetFourCharCode("#ImR", &terminology.directType));
        terminology.directFlags = kDirectParameterFlags;
        // These two flags enforce the order suite, event, parameters, with one suite and one
        // event. Enumerations may stand anywhere in the block.
        bool suiteSeen = false;
        bool eventSeen = false;
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                break;
            const bool isWord = token.kind == TokenKind::Word;
            if (isWord && token.text == "suite") {
                if (suiteSeen)
                    return Error(token, "the terminology holds one suite");
                suiteSeen = true;
                if (!ExpectShortText("the suite's name in quotes", &terminology.suiteName) ||
                    !ExpectCode("the suite code", &terminology.suiteCode) ||
                    !ExpectKind(TokenKind::Semicolon, "';'"))
                    return false;
            } else if (isWord && token.text == "event") {
                if (!suiteSeen || eventSeen)
                    return Error(token, eventSeen ? "the suite holds one event"
                                                  : "the event comes after the suite");
                eventSeen = true;
                if (!ExpectShortText("the event's name in quotes", &terminology.eventName) ||
                    !ExpectCode("the event class", &terminology.eventClass) ||
                    !ExpectCode("the event code", &terminology.eventCode) ||
                    !ExpectKind(TokenKind::Semicolon, "';'"))
                    return false;
            } else if (isWord && token.text == "parameter") {
                if (!eventSeen)
                    return Error(token, "parameters come after the event");
                AeteParameter parameter;
                std::int64_t flags = 0;
                if (!ExpectShortText("the parameter's name in quotes", &parameter.name) ||
                    !ExpectCode("the parameter key", &parameter.key) ||
                    !ExpectCode("the parameter type", &parameter.type))
                    return false;
                // The flags may be left out and are then 0. ExpectNumber is called only when a
                // number is there, so its error can only be about the range.
                if (AtKind(TokenKind::Number) && !ExpectNumber("parameter flags", 0, 0xFFFF, &flags))
                    return false;
                parameter.flags = static_cast<std::uint16_t>(flags);
                if (!ExpectKind(TokenKind::Semicolon, "';' or the parameter's flags"))
                    return false;
                terminology.parameters.push_back(std::move(parameter));
            } else if (isWord && token.text == "enumeration") {
                AeteEnumeration enumeration;
                if (!ParseAeteEnumeration(token, &enumeration))
                    return false;
                terminology.enumerations.push_back(std::move(enumeration));
            } else {
                return Error(token, "expected suite, event, parameter, enumeration or '}'");
            }
        }
        // An event is accepted only after a suite, so this one test covers both.
        if (!eventSeen)
            return Error(keyword, "the terminology needs a suite and its event");
        if (BuildAete(terminology, &item.bytes) != kNoErr)
            return Error(keyword, "the terminology has more than 32767 parameters or enumeration values");
        return AddDataItem(keyword, std::move(item), label);
    }

    bool ExpectVersionNumber(std::uint16_t (*parts)[3])
    {
        // The pointer to an array of three gives the loop its length, so the script must write
        // exactly three numbers. A fourth one is reported as a missing semicolon.
        for (std::uint16_t& part : *parts) {
            std::int64_t value = 0;
            if (!ExpectNumber("a version number", 0, 65535, &value))
                return false;
            part = static_cast<std::uint16_t>(value);
        }
        return ExpectKind(TokenKind::Semicolon, "';'");
    }

    bool ParseVersion(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = kResTypeVersion;
        std::string label;
        Token open;
        if (!ParseResourceKey(&item, &label) || !ExpectOpenBrace(&open))
            return false;
        // The two version statements may come in any order and between fields. A repeated one
        // overwrites the numbers of the first; field names alone are held to be unique.
        VersionBlock block;
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                break;
            const bool isWord = token.kind == TokenKind::Word;
            if (isWord && token.text == "fileversion") {
                if (!ExpectVersionNumber(&block.fileVersion))
                    return false;
            } else if (isWord && token.text == "productversion") {
                if (!ExpectVersionNumber(&block.productVersion))
                    return false;
            } else if (isWord && token.text == "field") {
                VersionField field;
                Token name;
                // Read as a single literal because the value follows directly. ExpectStrings would
                // take the name and the value as one text.
                if (!ExpectOneString("the field's name in quotes", &name))
                    return false;
                if (name.text.empty() || name.text.size() > 255 ||
                    !std::all_of(name.text.begin(), name.text.end(),
                                 [](char c) { return c >= 0x20 && c <= 0x7E; }))
                    return Error(name, "a field name is 1 to 255 printable ASCII characters");
                // Compared byte for byte, so two names that differ only in case count as two
                // fields.
                const bool known = std::any_of(block.fields.begin(), block.fields.end(),
                                               [&](const VersionField& f) { return f.name == name.text; });
                if (known)
                    return Error(name, "field " + Quote(name.text) + " is given twice");
                field.name = name.text;
                // The value is converted to the code page and may be split over several literals,
                // while the name is plain ASCII and stored as written.
                if (!ExpectTemplateText("the field's value in quotes", &field.value) ||
                    !ExpectKind(TokenKind::Semicolon, "';'"))
                    return false;
                block.fields.push_back(std::move(field));
            } else {
                return Error(token, "expected fileversion, productversion, field or '}'");
            }
        }
        if (BuildVersionBlock(block, &item.bytes) != kNoErr)
            return Error(keyword, "the version block has more than 65535 fields");
        return AddDataItem(keyword, std::move(item), label);
    }

    bool ParseCursor(const Token& keyword)
    {
        if (!SettleCodePage(keyword))
            return false;
        ResDataItem item;
        item.type = kResTypeCursor;
        std::string label;
        std::int64_t hotX = 0;
        std::int64_t hotY = 0;
        Token open;
        // The hot spot is counted from 0, so kCursorSize - 1 is the last column or row inside the
        // picture.
        if (!ParseResourceKey(&item, &label) ||
            !ExpectNumber("hot spot x", 0, kCursorSize - 1, &hotX) ||
            !ExpectNumber("hot spot y", 0, kCursorSize - 1, &hotY) || !ExpectOpenBrace(&open))
            return false;
        std::vector<std::string> rows;
        for (;;) {
            if (m_next >= m_tokens.size())
                return Error(open, "this '{' is never closed");
            const Token token = m_tokens[m_next++];
            if (token.kind == TokenKind::RightBrace)
                break;
            if (token.kind != TokenKind::String)
                return Error(token, "expected a row of the picture in quotes or '}'");
            // Each row is checked as it is read, so an error points at the row itself. The four
            // allowed characters are ASCII, so for a good row the count of bytes is the width in
            // pixels.
            if (token.text.size() != static_cast<std::size_t>(kCursorSize) ||
                token.text.find_first_not_of(".#o~") != std::string::npos)
                return Error(token, "a row is " + std::to_string(kCursorSize) +
                                        " of '.' (clear), '#' (black), 'o' (white), '~' (inverted)");
            rows.push_back(token.text);
        }
        // The number of rows is judged only here, after the closing brace, and the message gives
        // the number found.
        if (BuildCursor(rows, static_cast<int>(hotX), static_cast<int>(hotY), &item.bytes) != kNoErr)
            return Error(open, "a cursor picture has " + std::to_string(kCursorSize) + " rows, not " +
                                   std::to_string(rows.size()));
        return AddDataItem(keyword, std::move(item), label);
    }

    // Not owned. Resources, definition places, dependencies and errors all go through this
    // reference into state that later scripts see.
    ScriptCompiler& m_compiler;
    std::vector<Token> m_tokens;
    std::string m_file;
    // The folder of the script, against which ParseFile resolves its paths.
    std::filesystem::path m_folder;
    // Index of the next unread token. The Expect functions move it past what they accept, and
    // looking ahead leaves it alone.
    std::size_t m_next = 0;
    std::uint32_t m_codePage = kDefaultScriptCodePage;
    // Separate from m_codePage, so that a second codepage statement is caught even if the first
    // one only repeated the default.
    bool m_codePageDeclared = false;
    // Once set, a codepage statement is refused for the rest of this script.
    bool m_resourceSeen = false;
};

// The table has static storage, so the returned span stays valid. It is built inside a member
// function because the parse functions it names are private.
std::span<const ScriptParser::Statement> ScriptParser::Statements()
{
    static constexpr Statement kStatements[] = {
        {"codepage", &ScriptParser::ParseCodePage},
        {"string", &ScriptParser::ParseString},
        {"data", &ScriptParser::ParseData},
        {"menu", &ScriptParser::ParseMenu},
        {"accelerators", &ScriptParser::ParseAccelerators},
        {"dialog", &ScriptParser::ParseDialog},
        {"pipl", &ScriptParser::ParsePipl},
        {"aete", &ScriptParser::ParseAete},
        {"version", &ScriptParser::ParseVersion},
        {"cursor", &ScriptParser::ParseCursor},
    };
    return kStatements;
}

// In the number rows the range is exactly what the width can hold, and that is what lets
// ParseNumbers cut a value to its low bytes without loss. A new number row must keep the two in
// step.
std::span<const ScriptParser::Item> ScriptParser::Items()
{
    static constexpr Item kItems[] = {
        {"u8", &ScriptParser::ParseNumbers, 1, 0, 0xFF},
        {"i8", &ScriptParser::ParseNumbers, 1, -0x80, 0x7F},
        {"u16", &ScriptParser::ParseNumbers, 2, 0, 0xFFFF},
        {"i16", &ScriptParser::ParseNumbers, 2, -0x8000, 0x7FFF},
        {"u32", &ScriptParser::ParseNumbers, 4, 0, 0xFFFFFFFFLL},
        {"i32", &ScriptParser::ParseNumbers, 4, -0x80000000LL, 0x7FFFFFFF},
        {"hex", &ScriptParser::ParseHex, 0, 0, 0},
        {"text", &ScriptParser::ParseText, 0, 0, 0},
        {"textz", &ScriptParser::ParseText, 0, 0, 0},
        {"file", &ScriptParser::ParseFile, 0, 0, 0},
    };
    return kItems;
}

// Reads the whole script into memory and passes it on with its path. The failures before that have
// no line to point at, so their messages carry the path alone.
ErrCode ScriptCompiler::AddScript(const std::filesystem::path& path)
{
    std::error_code kindError;
    // Tested first because on some systems a folder can be opened like a file and fails only when
    // it is read.
    if (std::filesystem::is_directory(path, kindError)) {
        m_error = path.string() + ": a folder, not a script";
        return Fail(kErrRefused);
    }
    // Binary mode hands over the bytes as stored. Windows line ends need no care, since the lexer
    // skips '\r' between tokens as a blank.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_error = path.string() + ": cannot open the script: " + std::strerror(errno);
        return Fail(kErrRefused);
    }
    std::ostringstream text;
    // An empty script puts only the stream text into a failed state, which is not tested. It then
    // yields an empty string and no resources.
    text << in.rdbuf();
    if (in.bad()) {
        m_error = path.string() + ": cannot read the script";
        return Fail(kErrRefused);
    }
    return AddScriptText(text.str(), path);
}

// The path need not be readable here: it names the script in messages and gives the folder for
// file items. The text is needed only during the call, since tokens and resources hold their own
// copies.
ErrCode ScriptCompiler::AddScriptText(std::string_view text, const std::filesystem::path& path)
{
    const std::string file = path.string();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Recorded before the text is looked at, so a script with errors is listed too. If no absolute
    // path can be formed, the path as given takes its place.
    m_dependencies.push_back(error ? file : absolute.string());
    std::vector<Token> tokens;
    // Works on the whole text before the parser starts, so a malformed token late in the script is
    // reported ahead of an earlier statement error and nothing from this script is added.
    Lexer lexer(text, &m_error, file);
    if (!lexer.Run(&tokens))
        return Fail(kErrRefused);
    // Messages use the path as the caller wrote it, while the folder comes from the absolute path,
    // so file items do not depend on a later change of the working directory.
    ScriptParser parser(*this, std::move(tokens), file,
                        (error ? path : absolute).parent_path());
    if (!parser.Run())
        return Fail(kErrRefused);
    return kNoErr;
}

// Serializes what the scripts added so far have gathered, and so belongs after the last of them.
// An error here concerns the whole output, which is why its message has no file or line.
ErrCode ScriptCompiler::Build(std::vector<std::uint8_t>* out)
{
    if (BuildResImage(m_content, out) != kNoErr) {
        m_error = "the resources do not fit in one compiled file (4 GiB at most)";
        return Fail(kErrRefused);
    }
    return kNoErr;
}

}  // namespace lc

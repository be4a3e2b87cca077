// The printer description compiler.
//
// A description is read whole into memory (Include files likewise, one source per file) and
// walked statement by statement. Each statement is split into its main keyword, option,
// translation and value before anything is decided, so that a statement the program does not
// keep is read past exactly, quoted values over several lines included. What is kept goes into
// plain containers (keyword entries, lists of choices, values) and is packed into the PPDDATA
// block at the end, after the UIConstraints check.
//
// Hexadecimal "<..>" sequences are decoded only in translation strings and in the values of JCL
// statements: PostScript code is full of "<<" dictionaries and "<..>" strings that the printer,
// not we, must read, so code values are kept byte for byte.
#include "print/PPDParser.h"

#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"

#include "print/PPDData.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/HexDigit.h"
#include "platform/memory/Memory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

// ---- The main-keyword table ------------------------------------------------------------

constexpr std::uint8_t kOwnList = 0x01;     // every statement adds a value of its own
constexpr std::uint8_t kSetsFlag = 0x04;    // sets the flag variable named by the handler
constexpr std::uint8_t kHandlerOnly = 0x08; // only the handler acts
constexpr std::uint8_t kJCL = 0x10;         // a JCL keyword: hexadecimal in its values decoded
constexpr std::uint8_t kOwnUIOption = 0x20; // its OpenUI block declares a UI option of its own

// Tells Apply which statements need work of their own. Rows with None go straight to Store.
// OpenGroup acts and then goes on to Store as well, and Constraint is stored like an ordinary
// value, to be checked once the parse is over.
enum class Handler : std::uint8_t {
    None, Include, OpenUI, CloseGroup, OpenGroup, FormatVersion, DumpFlag, WarningsFlag,
    Constraint
};

// One row for a known main keyword. A non-negative id is the slot queries ask by, and a negative
// one belongs to statements without such a slot. A non-negative list names the choice list that
// the statement's options are numbered in; with a negative list, options are not numbered and the
// option text is kept beside the value.
struct TableKeyword {
    const char* name;
    std::int16_t id;
    std::int16_t list;
    std::uint8_t flags;
    Handler handler;
};

// The array size must equal the number of rows: a spare element would have a null name, and
// FindTable builds a string_view from each name. Rows with the same list share one numbering of
// choices, as PageSize, PageRegion, PaperDimension and ImageableArea do with list 6.
constexpr std::array<TableKeyword, 59> kTable{{
    {"Include", -2, -1, kOwnList, Handler::Include},
    {"SymbolValue", -3, -2, 0, Handler::None},
    {"OpenUI", 45, 15, 0, Handler::OpenUI},
    {"JCLOpenUI", 45, 15, 0, Handler::OpenUI},
    {"JCLCloseUI", -1, -1, kHandlerOnly, Handler::CloseGroup},
    {"OpenGroup", 46, -1, kOwnList, Handler::OpenGroup},
    {"CloseGroup", -1, -1, kHandlerOnly, Handler::CloseGroup},
    {"FormatVersion", -1, -1, kHandlerOnly, Handler::FormatVersion},
    {"ORRDumpKeywords", -1, -1, kSetsFlag, Handler::DumpFlag},
    {"ORRWarnings", -1, -1, kSetsFlag, Handler::WarningsFlag},
    {"OrderDependency", 37, -1, kOwnList, Handler::None},
    {"UIConstraints", 47, -1, kOwnList, Handler::Constraint},
    {"PSVersion", 0, -1, 0, Handler::None},
    {"ModelName", 1, -1, 0, Handler::None},
    {"LanguageLevel", 2, -1, 0, Handler::None},
    {"FreeVM", 3, -1, 0, Handler::None},
    {"VMOption", 4, 14, 0, Handler::None},
    {"NickName", 5, -1, 0, Handler::None},
    {"MirrorPrint", 6, 13, 0, Handler::None},
    {"NegativePrint", 7, 13, 0, Handler::None},
    {"ColorSepScreenFreqAngle", 38, 8, 0, Handler::None},
    {"Duplex", 9, 0, kOwnUIOption, Handler::None},
    {"Resolution", 10, 1, kOwnUIOption, Handler::None},
    {"InputSlot", 11, 2, 0, Handler::None},
    {"OutputBin", 12, 3, kOwnUIOption, Handler::None},
    {"OutputOrder", 13, 4, 0, Handler::None},
    {"PageStackOrder", 14, 5, 0, Handler::None},
    {"PageRegion", 15, 6, 0, Handler::None},
    {"PageSize", 16, 6, 0, Handler::None},
    {"PaperDimension", 17, 6, 0, Handler::None},
    {"ImageableArea", 18, 6, 0, Handler::None},
    {"Font", 19, 7, 0, Handler::None},
    {"Password", 20, -1, 0, Handler::None},
    {"ManualFeed", 21, 13, 0, Handler::None},
    {"Separations", 22, 13, 0, Handler::None},
    {"ColorSepScreenFreq", 23, 8, 0, Handler::None},
    {"ColorSepScreenAngle", 24, 8, 0, Handler::None},
    {"ColorSepScreenProc", 25, 8, 0, Handler::None},
    {"ColorSep", 26, 8, 0, Handler::None},
    {"ColorSepTransfer", 27, 8, 0, Handler::None},
    {"ScreenFreq", 28, -1, 0, Handler::None},
    {"ScreenAngle", 29, -1, 0, Handler::None},
    {"ScreenProc", 30, 9, 0, Handler::None},
    {"Transfer", 31, 10, 0, Handler::None},
    {"TTRasterizer", 32, -1, 0, Handler::None},
    {"PatchFile", 33, -1, 0, Handler::None},
    {"JobPatchFile", 34, 11, 0, Handler::None},
    {"ExitServer", 35, -1, 0, Handler::None},
    {"ColorDevice", 36, -1, 0, Handler::None},
    {"VariablePaperSize", 40, -1, 0, Handler::None},
    {"LandscapeOrientation", 41, -1, 0, Handler::None},
    {"DefaultResolution", 54, -1, 0, Handler::None},
    {"DefaultColorSpace", 56, -1, 0, Handler::None},
    {"CustomPageSize", 42, -3, 0, Handler::None},
    {"ParamCustomPageSize", 43, 12, 0, Handler::None},
    {"Protocols", 44, -1, 0, Handler::None},
    {"JCLBegin", 48, -1, kJCL, Handler::None},
    {"JCLEnd", 49, -1, kJCL, Handler::None},
    {"JCLToPSInterpreter", 50, -1, kJCL, Handler::None},
}};

// Finds the row for an exact, case-sensitive keyword name, null when there is none. The row is
// static, so callers may keep the pointer.
const TableKeyword* FindTable(std::string_view name)
{
    // Built on the first call and deliberately not destroyed, so lookups made while static objects
    // are torn down still find it. The keys are views of the string literals in the table and need
    // no copies.
    static const auto* const index = [] {
        auto* map = new std::unordered_map<std::string_view, const TableKeyword*>;
        for (const TableKeyword& k : kTable)
            map->emplace(k.name, &k);
        return map;
    }();
    const auto it = index->find(name);
    return it == index->end() ? nullptr : it->second;
}

// ---- Character classes -----------------------------------------------------------------

constexpr std::uint8_t kKeywordChar = 0x01;  // part of a main keyword
constexpr std::uint8_t kOptionChar = 0x02;   // part of an option keyword: not "/", ":" or blank
constexpr std::uint8_t kBlankClass = 0x40;

// Builds the table behind Is. Bytes left at 0, such as 127, 253 to 255 and the control characters
// not set below, belong to no class: they end a keyword or an option, and at the start of a
// statement they count as a missing asterisk.
constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> c{};
    for (int i = 33; i <= 126; ++i)
        c[i] = 0x3F;
    for (int i = 128; i <= 252; ++i)
        c[i] = 0x3F;
    // These assignments must come after the loops, which have already given ':' and '/' every name
    // bit. A colon then ends both kinds of name, while '/' (0x25) keeps the keyword bit 0x01 and
    // lacks the option bit 0x02, so it splits an option from its translation.
    c[':'] = 0x38;
    c['/'] = 0x25;
    c[' '] = 0x6C;
    c['\t'] = 0x6C;
    // NUL counts as blank, so zero padding between statements or at the end of the text is skipped
    // like spaces.
    c[0] = 0x40;
    return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr bool Is(std::uint8_t ch, std::uint8_t bits) { return (kClasses[ch] & bits) != 0; }
constexpr bool IsLineEnd(std::uint8_t ch) { return ch == '\r' || ch == '\n'; }

// Translation strings carry a few bytes the program's texts spell differently.
std::uint8_t TranslateByte(std::uint8_t b)
{
    // Must stay sorted by the first byte of each pair, because lower_bound searches it. A byte is
    // mapped once and not chained: 0x60 becomes 0x91 and stays so, although 0x91 itself maps to
    // 0x60.
    static constexpr std::array<std::array<std::uint8_t, 2>, 7> kMap{
        {{0x27, 0x92}, {0x60, 0x91}, {0x91, 0x60}, {0x92, 0xB4}, {0x94, 0x98}, {0x95, 0xAF},
         {0x98, 0xA8}}};
    const auto it = std::lower_bound(kMap.begin(), kMap.end(), b,
                                     [](const auto& e, std::uint8_t v) { return e[0] < v; });
    return it != kMap.end() && (*it)[0] == b ? (*it)[1] : b;
}

// Decodes the "<..>" sequences of `raw` into *out. Line ends inside a sequence are allowed
// where `lineEndsAllowed` (quoted values); the end of the text or a disallowed line end before
// ">" is kWarnPPDCutHex, any other character kErrPPDBadHex.
lc::ErrCode DecodeHex(std::string_view raw, bool lineEndsAllowed, std::string* out)
{
    out->clear();
    // The decoded text is never longer than the raw one, since two digits make one byte and the
    // brackets vanish.
    out->reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] != '<') {
            out->push_back(raw[i++]);
            continue;
        }
        ++i;
        // Holds the first digit of a pair, or -1 between pairs. For "<1B 45>" the digits 1 and B
        // give 0x1B, the blank is passed over, and 4 and 5 give 0x45. The state starts afresh with
        // each '<', so a pair cannot span two sequences.
        int high = -1;
        for (;;) {
            if (i >= raw.size())
                return kWarnPPDCutHex;
            const char c = raw[i++];
            if (c == '>')
                break;
            if (c == ' ' || c == '\t')
                continue;
            if (IsLineEnd(static_cast<std::uint8_t>(c))) {
                if (!lineEndsAllowed)
                    return kWarnPPDCutHex;
                continue;
            }
            const int v = lc::HexDigitValue(c);
            if (v < 0)
                return kErrPPDBadHex;
            if (high < 0) {
                high = v;
            } else {
                out->push_back(static_cast<char>(high << 4 | v));
                high = -1;
            }
        }
    }
    return lc::kNoErr;
}

// ---- What a parse keeps ----------------------------------------------------------------

struct Value {
    std::string value, second;
    // Tells a value that was given but is empty from a gap left by resize. Pack writes a string
    // offset for the first and 0 for the second.
    bool set = false;
};

// What has been gathered for one keyword id. When listId is not negative, values is indexed by the
// position of the choice in that list, so it can have unset gaps and can be shorter than the list.
struct Keyword {
    std::int16_t id = 0;
    std::int16_t listId = -1;
    std::uint16_t kind = 0;
    bool hasDefault = false;
    // The default stays a name until Pack, because the default statement may come before the
    // choice it names has been given a position.
    std::string defaultName;
    std::vector<Value> values;
};

// Choices in order of first appearance. byName maps a name to its index in items, so the two must
// grow together, and items must not be removed or reordered: keyword values and defaults rely on
// those positions.
struct ChoiceList {
    std::int16_t id = 0;
    std::vector<std::pair<std::string, std::string>> items;
    std::unordered_map<std::string, std::uint16_t> byName;
};

// One statement as read: keyword, option, translation and value, raw.
struct Statement {
    // Views into the bytes of the Source being read, valid while that buffer lives. Whatever
    // outlasts the statement has to be copied into strings, as Store and the diagnostics do.
    std::string_view keyword, option, translation, value;
    bool hasOption = false, hasValue = false, quoted = false;
    std::int32_t line = 0;
};

// One text being read, with its cursor. The bytes are borrowed, at and line move forward together
// in ReadStatement, and an empty folder means that Include statements cannot be resolved.
struct Source {
    std::string name;
    std::string folder;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::int32_t line = 1;
    // Device and inode identify the file itself, so an Include loop is noticed even when the same
    // file is reached under another name.
    dev_t device = 0;
    ino_t inode = 0;
};

// 16 MiB, the limit for the main file, for an included file and for the packed block.
constexpr std::uint32_t kMaxBlock = 16u << 20;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Gathers one description and is meant for one use: Run reads the text and its includes into the
// containers, then Pack turns them into a block. Group state and format version are members, so
// they carry over into an included file and back out of it.
class Parser {
public:
    explicit Parser(PPDDiagnostics* found) : m_found(found) {}

    lc::ErrCode Run(Source& top)
    {
        if (lc::ErrCode err = ParseSource(top, 0); err != lc::kNoErr)
            return err;
        // Has to wait for the end of the whole text, since a constraint may name keywords that are
        // declared further down. A fatal error returns before this point.
        CheckConstraints();
        return lc::kNoErr;
    }
    lc::ErrCode Pack(HGLOBAL* out);

private:
    lc::ErrCode ParseSource(Source& src, int depth);
    lc::ErrCode ReadStatement(Source& src, Statement* st, bool* done);
    lc::ErrCode Apply(Source& src, const Statement& st, int depth);
    lc::ErrCode Include(Source& src, const Statement& st, int depth);
    void OpenUI(const Statement& st, const TableKeyword& rec, std::string translation);
    lc::ErrCode Store(const Statement& st, std::int16_t id, std::int16_t listId, bool jcl,
                      bool ownList, bool isDefault, std::string_view optionName,
                      const std::string& translation);
    Keyword& Entry(std::int16_t id, std::int16_t listId);
    ChoiceList& List(std::int16_t id);
    std::int16_t FindOption(std::string_view name) const;
    void CheckConstraints();

    // Records the reason when the caller asked for diagnostics and hands the same code back, so
    // that a failing path can return the call directly. The text is copied because the source
    // buffer may be gone when the alert is shown.
    lc::ErrCode Fatal(lc::ErrCode reason, const Source& src, std::int32_t line,
                      std::string_view text = {})
    {
        if (m_found)
            m_found->fatal = {reason, true, src.name, line, std::string(text)};
        return reason;
    }
    void Warn(lc::ErrCode reason, const Source& src, std::int32_t line, std::string_view text)
    {
        if (m_found)
            m_found->warnings.push_back({reason, false, src.name, line, std::string(text)});
    }

    PPDDiagnostics* m_found;
    std::vector<Keyword> m_keywords;
    // Maps an id to an index and not to a pointer, because m_keywords moves its elements when it
    // grows. For the same reason a reference obtained from Entry must not be used after a later
    // call of Entry; List and m_lists follow the same rule.
    std::unordered_map<std::int16_t, std::size_t> m_keywordIndex;
    std::vector<ChoiceList> m_lists;
    std::unordered_map<std::int16_t, std::size_t> m_listIndex;
    std::vector<std::pair<dev_t, ino_t>> m_open;  // the files being read, outermost first
    std::uint16_t m_group = 0;  // 1 inside a JCL option group, 2 inside the installable group
    std::uint16_t m_formatVersion = 4;
};

// Reads one source to its end, applying each statement before the next one is read. That order
// matters: a statement can open a JCL group, which changes how ReadStatement delimits the values
// after it.
lc::ErrCode Parser::ParseSource(Source& src, int depth)
{
    m_open.emplace_back(src.device, src.inode);
    for (;;) {
        Statement st;
        bool done = false;
        if (lc::ErrCode err = ReadStatement(src, &st, &done); err != lc::kNoErr)
            return err;
        if (done)
            break;
        if (lc::ErrCode err = Apply(src, st, depth); err != lc::kNoErr)
            return err;
    }
    // Taken off once the file is finished, so the same file may be included twice in a row but not
    // from within itself. Errors skip this step, which is harmless because they end the entire
    // parse.
    m_open.pop_back();
    return lc::kNoErr;
}

// Moves the cursor past comments and queries to the next statement, splits that statement and
// leaves the cursor at the start of a following line. It sets *done at the end of the text and
// decides nothing about the meaning, so unknown keywords are delimited by the same rules as known
// ones.
lc::ErrCode Parser::ReadStatement(Source& src, Statement* st, bool* done)
{
    const std::uint8_t* b = src.bytes;
    const std::size_t n = src.size;
    // A reference to the cursor in the source, so the position survives between calls.
    std::size_t& i = src.at;
    const auto lineEnd = [&] {
        // CR, LF, CR LF and LF CR each end one line.
        const std::uint8_t first = b[i++];
        if (i < n && IsLineEnd(b[i]) && b[i] != first)
            ++i;
        ++src.line;
    };
    const auto skipToLineEnd = [&] {
        while (i < n && !IsLineEnd(b[i]))
            ++i;
        if (i < n)
            lineEnd();
    };
    const auto view = [&](std::size_t from, std::size_t to) {
        return std::string_view(reinterpret_cast<const char*>(b) + from, to - from);
    };

    for (;;) {
        while (i < n && (Is(b[i], kBlankClass) || IsLineEnd(b[i]))) {
            if (IsLineEnd(b[i]))
                lineEnd();
            else
                ++i;
        }
        if (i >= n) {
            *done = true;
            return lc::kNoErr;
        }
        // Between statements, only blanks and line ends may stand before the asterisk; anything
        // else stops the compilation. A quoted value closed too early therefore tends to show up
        // here, at the line after it.
        if (b[i] != '*')
            return Fatal(kErrPPDNoAsterisk, src, src.line);
        ++i;
        if (i < n && b[i] == '%') {
            skipToLineEnd();
            continue;
        }
        if (i < n && b[i] == '?') {
            // A query line; line ends inside its quotes do not end it.
            bool inQuotes = false;
            while (i < n && (inQuotes || !IsLineEnd(b[i]))) {
                if (b[i] == '"')
                    inQuotes = !inQuotes;
                if (IsLineEnd(b[i]))
                    lineEnd();
                else
                    ++i;
            }
            if (i < n)
                lineEnd();
            continue;
        }
        break;
    }

    // Taken before the value is read, so diagnostics for a value over several lines name the line
    // where the statement starts.
    st->line = src.line;
    std::size_t from = i;
    while (i < n && Is(b[i], kKeywordChar))
        ++i;
    st->keyword = view(from, i);
    if (i < n && (b[i] == ' ' || b[i] == '\t')) {
        while (i < n && (b[i] == ' ' || b[i] == '\t'))
            ++i;
        // A colon straight after the blanks means there is no option: "*PageSize : x" has none,
        // while "*PageSize A4/A4 paper: x" has option "A4" and translation "A4 paper".
        if (i < n && b[i] != ':' && !IsLineEnd(b[i])) {
            st->hasOption = true;
            from = i;
            while (i < n && Is(b[i], kOptionChar))
                ++i;
            st->option = view(from, i);
            if (i < n && b[i] == '/') {
                from = ++i;
                // The translation runs to the colon and may hold blanks. It stays raw here; Apply
                // decodes its hexadecimal sequences, which is how a colon can be written inside
                // it.
                while (i < n && b[i] != ':' && !IsLineEnd(b[i]))
                    ++i;
                st->translation = view(from, i);
            }
        }
    }
    // Whatever else stands before the colon is not part of a statement we read.
    while (i < n && b[i] != ':' && !IsLineEnd(b[i]))
        ++i;
    if (i < n && b[i] == ':') {
        ++i;
        st->hasValue = true;
        while (i < n && (b[i] == ' ' || b[i] == '\t'))
            ++i;
        if (i < n && b[i] == '"') {
            st->quoted = true;
            from = ++i;
            // Line ends inside the quotes are part of the value but still go through lineEnd, or
            // the line numbers of later statements would be too low.
            while (i < n && b[i] != '"') {
                if (IsLineEnd(b[i]))
                    lineEnd();
                else
                    ++i;
            }
            // With no closing quote the search has swallowed the rest of the text, so there is
            // nothing left to resume from and the error is fatal.
            if (i >= n)
                return Fatal(kErrPPDUnterminated, src, st->line, st->keyword);
            st->value = view(from, i);
            ++i;
        } else {
            from = i;
            while (i < n && !IsLineEnd(b[i]))
                ++i;
            // A JCL value goes on over the lines that follow up to the next statement, their
            // line ends kept.
            const TableKeyword* rec = FindTable(st->keyword);
            // The group test covers options declared by JCLOpenUI, which have no table row and so
            // no kJCL flag. This is why Apply must have processed the JCLOpenUI statement already.
            if ((rec && (rec->flags & kJCL)) || (m_group & 1) != 0) {
                for (;;) {
                    // Looks at the following line without moving the cursor: CR LF is stepped over
                    // as 2 bytes, a lone LF as 1. The cursor has to stay before the line end when
                    // the value stops here, because skipToLineEnd below consumes it.
                    std::size_t next = i;
                    if (next < n)
                        next += (next + 1 < n && IsLineEnd(b[next + 1]) && b[next + 1] != b[next]) ? 2 : 1;
                    std::size_t first = next;
                    while (first < n && Is(b[first], kBlankClass))
                        ++first;
                    // The value ends before a blank line, a line whose first non-blank is an
                    // asterisk, or the end of the text.
                    if (next >= n || first >= n || IsLineEnd(b[first]) || b[first] == '*')
                        break;
                    lineEnd();
                    while (i < n && !IsLineEnd(b[i]))
                        ++i;
                }
            }
            // Trailing blanks are cut from unquoted values only; a quoted value keeps its blanks.
            // For a value over several lines this trims just the last line.
            std::size_t to = i;
            while (to > from && (b[to - 1] == ' ' || b[to - 1] == '\t'))
                --to;
            st->value = view(from, to);
        }
    }
    // Drops whatever follows a closing quote on its line and steps over the line end. After an
    // unquoted value only the line end is left.
    skipToLineEnd();
    return lc::kNoErr;
}

// Turns the name of a declared option into its keyword id, -1 when no OpenUI statement has
// declared it yet: the first one declared is 57, the second 58. Statements for an option that come
// before its declaration are therefore not recognised.
std::int16_t Parser::FindOption(std::string_view name) const
{
    const auto it = m_listIndex.find(kPPDOptionList);
    if (it == m_listIndex.end())
        return -1;
    const ChoiceList& options = m_lists[it->second];
    const auto at = options.byName.find(std::string(name));
    return at == options.byName.end() ? -1
                                      : static_cast<std::int16_t>(kPPDFirstOption + at->second);
}

// Finds or creates the entry for an id. listId and the current group count only at creation, so a
// keyword keeps the kind of the group in which its entry was first made, even if later statements
// for it stand elsewhere.
Keyword& Parser::Entry(std::int16_t id, std::int16_t listId)
{
    const auto it = m_keywordIndex.find(id);
    if (it != m_keywordIndex.end())
        return m_keywords[it->second];
    m_keywordIndex.emplace(id, m_keywords.size());
    Keyword& k = m_keywords.emplace_back();
    k.id = id;
    k.listId = listId;
    k.kind = m_group;
    return k;
}

ChoiceList& Parser::List(std::int16_t id)
{
    const auto it = m_listIndex.find(id);
    if (it != m_listIndex.end())
        return m_lists[it->second];
    m_listIndex.emplace(id, m_lists.size());
    ChoiceList& l = m_lists.emplace_back();
    l.id = id;
    return l;
}

// Decides what one statement does. The keyword is looked up in the table, then among the declared
// options, then both again without a leading "Default"; if nothing matches, the statement is
// ignored without a warning. Handlers come next, and what remains goes to Store.
lc::ErrCode Parser::Apply(Source& src, const Statement& st, int depth)
{
    const TableKeyword* rec = FindTable(st.keyword);
    std::int16_t optionId = -1;
    bool isDefault = false;
    if (!rec)
        optionId = FindOption(st.keyword);
    // The full name is tried first, so "DefaultResolution", which has a row of its own, is stored
    // as a plain value of id 54. "DefaultPageSize" has no row; cut after 7 letters it gives
    // PageSize, and its value becomes that keyword's default.
    if (!rec && optionId < 0 && st.keyword.size() > 7 && st.keyword.substr(0, 7) == "Default") {
        const std::string_view rest = st.keyword.substr(7);
        rec = FindTable(rest);
        if (!rec)
            optionId = FindOption(rest);
        isDefault = rec || optionId >= 0;
    }
    if (!rec && optionId < 0)
        return lc::kNoErr;

    // Naming the keyword is enough; its value is not looked at. This comes before the check for a
    // missing value, so the flag is set without a warning.
    if (rec && (rec->flags & kSetsFlag)) {
        if (m_found)
            (rec->handler == Handler::DumpFlag ? m_found->dumpKeywords : m_found->warningsOn) = true;
        return lc::kNoErr;
    }
    if (rec && (rec->flags & kHandlerOnly)) {
        if (rec->handler == Handler::CloseGroup) {
            // Clears one bit and leaves the other, so closing a JCL option does not end the
            // installable group around it.
            m_group &= static_cast<std::uint16_t>(st.keyword == "JCLCloseUI" ? ~1u : ~2u);
        } else if (rec->handler == Handler::FormatVersion) {
            std::uint32_t v = 0;
            std::size_t k = 0;
            // Takes at most 4 leading digits, so the result (9999 at most) fits 16 bits: "4.3"
            // gives 4. Without a leading digit the earlier version stays.
            for (; k < st.value.size() && k < 4 && st.value[k] >= '0' && st.value[k] <= '9'; ++k)
                v = v * 10 + static_cast<std::uint32_t>(st.value[k] - '0');
            if (k > 0)
                m_formatVersion = static_cast<std::uint16_t>(v);
        }
        return lc::kNoErr;
    }
    if (!st.hasValue) {
        Warn(kWarnPPDNoValue, src, st.line, st.keyword);
        return lc::kNoErr;
    }

    std::string translation;
    if (!st.translation.empty()) {
        const lc::ErrCode err = DecodeHex(st.translation, false, &translation);
        if (err == kErrPPDBadHex)
            return Fatal(err, src, st.line, st.keyword);
        // A translation cut off in the middle of a sequence costs just this statement, with a
        // warning, whereas a wrong character inside a sequence ended the compilation above.
        if (err != lc::kNoErr) {
            Warn(err, src, st.line, st.keyword);
            return lc::kNoErr;
        }
        for (char& c : translation)
            c = static_cast<char>(TranslateByte(static_cast<std::uint8_t>(c)));
    }

    if (rec && rec->handler == Handler::Include)
        return Include(src, st, depth);
    // The group bit must be set before OpenUI runs, because the entry created there records the
    // group as its kind.
    if (rec && rec->handler == Handler::OpenUI) {
        if (st.keyword == "JCLOpenUI")
            m_group |= 1;
        OpenUI(st, *rec, std::move(translation));
        return lc::kNoErr;
    }
    if (rec && rec->handler == Handler::OpenGroup) {
        // The group name ends at an optional translation: "InstallableOptions/Options Installed"
        // gives "InstallableOptions". The statement then goes on to Store, which keeps it under id
        // 46.
        const std::string_view name = st.value.substr(0, st.value.find('/'));
        if (name == "InstallableOptions")
            m_group |= 2;
    }

    const bool jcl = (rec && (rec->flags & kJCL)) || (m_group & 1) != 0;
    const std::int16_t id = rec ? rec->id : optionId;
    // An option without a table row uses its own id as its list id. Option ids start at 57 and the
    // lists named in the table end at 15, so the two ranges do not meet.
    const std::int16_t listId = rec ? rec->list : optionId;
    const bool ownList = rec && (rec->flags & kOwnList);
    const lc::ErrCode err =
        Store(st, id, listId, jcl, ownList, isDefault, st.option, translation);
    // Bad hexadecimal ends the compilation. Every other code from Store, a repeated choice for
    // example, drops the statement with a warning and the parse goes on.
    if (err == kErrPPDBadHex)
        return Fatal(err, src, st.line, st.keyword);
    if (err != lc::kNoErr)
        Warn(err, src, st.line, st.keyword);
    return lc::kNoErr;
}

// Declares an option as the next item of list 15 and gives it a keyword entry. The position n ties
// three things together: item n of the list, value n of the OpenUI keyword and the option id 57 +
// n.
void Parser::OpenUI(const Statement& st, const TableKeyword& rec, std::string translation)
{
    std::string_view name = st.option;
    if (!name.empty() && name[0] == '*')
        name.remove_prefix(1);
    if (name.empty())
        return;
    const TableKeyword* named = FindTable(name);
    if (named && !(named->flags & kOwnUIOption))
        return;  // the table keyword itself carries the option's data
    ChoiceList& options = List(kPPDOptionList);
    const std::string key(name);
    // The first declaration wins; a repeated one changes neither the translation nor the value.
    if (options.byName.count(key))
        return;
    if (options.items.size() >= 0xFFFF - static_cast<std::size_t>(kPPDFirstOption))
        return;
    const auto n = static_cast<std::uint16_t>(options.items.size());
    options.byName.emplace(key, n);
    options.items.emplace_back(key, std::move(translation));
    // This reference is last used before the Entry calls below, which may grow m_keywords and move
    // its elements.
    Keyword& openUI = Entry(rec.id, rec.list);
    if (openUI.values.size() <= n)
        openUI.values.resize(n + 1u);
    openUI.values[n] = {std::string(st.value), std::string(), true};
    const auto optionId = static_cast<std::int16_t>(kPPDFirstOption + n);
    // A table keyword with its own UI option, such as Duplex, is listed in list 15 but keeps its
    // data under its table id, 9 here. Apply finds the table row before the option, so later
    // Duplex statements go to the same entry. The entry exists even if no value follows.
    if (named)
        Entry(named->id, named->list);
    else
        Entry(optionId, optionId);
}

// Files one statement under its keyword: as the default, as a value without a list position, or as
// the value at the position of its option in the choice list. When something is given twice the
// earlier one stays, and the code returned becomes a warning in Apply.
lc::ErrCode Parser::Store(const Statement& st, std::int16_t id, std::int16_t listId, bool jcl,
                          bool ownList, bool isDefault, std::string_view optionName,
                          const std::string& translation)
{
    // A default statement (an option's, or a table keyword named so) names a choice; a
    // translation may follow the name after a "/".
    const bool defaultStatement = isDefault || st.keyword.starts_with("Default");
    std::string value;
    // Only quoted JCL values are decoded, and before the entry is created, so a value that fails
    // to decode leaves nothing behind.
    if (jcl && st.quoted) {
        if (lc::ErrCode err = DecodeHex(st.value, true, &value); err != lc::kNoErr)
            return err;
    } else if (defaultStatement && !st.quoted) {
        // "A4/A4 paper" gives "A4", the form in which choices are listed. Without a slash, find
        // returns npos and the whole value is taken.
        value.assign(st.value.substr(0, st.value.find('/')));
    } else {
        value.assign(st.value);
    }
    Keyword& k = Entry(id, listId);
    if (isDefault) {
        if (k.hasDefault)
            return kWarnPPDRepeatedDefault;
        k.hasDefault = true;
        k.defaultName = std::move(value);
        return lc::kNoErr;
    }
    if (!st.hasOption || listId < 0) {
        // A keyword without a list holds a single value unless its row has kOwnList, in which case
        // each statement appends another.
        if (!ownList && !k.values.empty())
            return defaultStatement ? kWarnPPDRepeatedDefault : kWarnPPDRepeatedChoice;
        if (k.values.size() >= 0xFFFF)
            return kErrPPDTooLarge;
        // With no list to number the option in, its name travels as the second string of the
        // value.
        k.values.push_back({std::move(value), std::string(st.hasOption ? optionName : ""), true});
        return lc::kNoErr;
    }
    // List may grow m_lists but leaves m_keywords alone, so k stays valid here.
    ChoiceList& list = List(listId);
    const std::string key(optionName);
    std::uint16_t position = 0;
    if (const auto it = list.byName.find(key); it != list.byName.end()) {
        position = it->second;
        // The translation belongs to the shared item, not to the keyword. If "PageRegion A4" came
        // first without one, a later "PageSize A4/A4 paper" still supplies it; one already present
        // is not replaced.
        if (list.items[position].second.empty())
            list.items[position].second = translation;
    } else {
        if (list.items.size() >= 0xFFFF)
            return kErrPPDTooLarge;
        position = static_cast<std::uint16_t>(list.items.size());
        list.byName.emplace(key, position);
        list.items.emplace_back(key, translation);
    }
    // Lists are shared, so positions can be skipped. If PageSize made A4 item 0 and Letter item 1,
    // and ImageableArea names Letter first, its values grow to 2 elements with element 0 unset.
    if (k.values.size() <= position)
        k.values.resize(position + 1u);
    if (k.values[position].set)
        return kWarnPPDRepeatedChoice;
    k.values[position] = {std::move(value), std::string(), true};
    return lc::kNoErr;
}

// Compiles another file in place, as though its statements stood where the Include statement is.
// Any failure here is fatal to the whole description.
lc::ErrCode Parser::Include(Source& src, const Statement& st, int depth)
{
    const std::string name(st.value);
    // Only a plain name of a regular file beside the including file: a description must not
    // reach elsewhere on the system, nor include itself.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
        depth + 1 > kPPDIncludeDepth || src.folder.empty())
        return Fatal(kErrPPDInclude, src, st.line, name);
    const std::string path = src.folder + "/" + name;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link is refused as not being a regular file.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fatal(kErrPPDInclude, src, st.line, name);
    // Compares with the files still open, not with all files ever read, so loops such as A
    // including B including A are stopped while separate includes of one file are allowed.
    for (const auto& [device, inode] : m_open)
        if (device == info.st_dev && inode == info.st_ino)
            return Fatal(kErrPPDInclude, src, st.line, name);
    if (info.st_size > static_cast<off_t>(kMaxBlock))
        return Fatal(kErrPPDTooLarge, src, st.line, name);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fatal(kErrPPDInclude, src, st.line, name);
    const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Fewer bytes than the size reported means the text is incomplete, and compiling part of it
    // could pass unnoticed.
    if (got != bytes.size())
        return Fatal(kErrPPDInclude, src, st.line, name);
    Source inner;
    inner.name = path;
    inner.folder = src.folder;
    inner.bytes = bytes.data();
    inner.size = bytes.size();
    inner.device = info.st_dev;
    inner.inode = info.st_ino;
    // The buffer lives until this returns. That is long enough, since the entries, lists and
    // diagnostics hold copies rather than views.
    return ParseSource(inner, depth + 1);
}

// A constraint stays when both keywords it names are in the compiled data: OpenUI options by
// their declaration, table keywords by an entry of their own.
void Parser::CheckConstraints()
{
    // Looks the entry up directly, because Entry would create an empty one in a description
    // without constraints.
    const auto it = m_keywordIndex.find(kPPDUIConstraints);
    if (it == m_keywordIndex.end())
        return;
    Keyword& k = m_keywords[it->second];
    std::vector<Value> kept;
    for (Value& v : k.values) {
        // "*Key1 Option1 *Key2 Option2" (options may be absent): the two halves.
        std::vector<std::string_view> words;
        std::string_view text = v.value;
        while (!text.empty()) {
            const std::size_t start = text.find_first_not_of(" \t\r\n");
            if (start == std::string_view::npos)
                break;
            text.remove_prefix(start);
            // Without another blank, find_first_of returns npos, and min turns that into the rest
            // of the text.
            const std::size_t end = std::min(text.find_first_of(" \t\r\n"), text.size());
            words.push_back(text.substr(0, end));
            text.remove_prefix(end);
        }
        std::vector<std::string> halves;
        bool known = true;
        for (std::size_t w = 0; w < words.size(); ++w) {
            // Walks the words by their asterisks. "*Duplex True *InputSlot Tray2" gives the halves
            // "*Duplex True" and "*InputSlot Tray2"; the option words are picked up through w + 1
            // and skipped when the loop reaches them.
            if (words[w][0] != '*')
                continue;
            const std::string_view name = words[w].substr(1);
            std::string half(words[w]);
            if (w + 1 < words.size() && words[w + 1][0] != '*')
                half += " " + std::string(words[w + 1]);
            halves.push_back(std::move(half));
            if (FindOption(name) >= 0)
                continue;
            const TableKeyword* rec = FindTable(name);
            // A table keyword that never received an entry is absent from the compiled data, so a
            // constraint naming it could not be looked up.
            if (!rec || !m_keywordIndex.count(rec->id))
                known = false;
        }
        // A kept constraint is stored anew as two strings, value for the first half and second for
        // the other. Anything without exactly two keywords is dropped silently.
        if (halves.size() == 2 && known)
            kept.push_back({std::move(halves[0]), std::move(halves[1]), true});
    }
    k.values = std::move(kept);
}

// Lays the containers out in one block: header, keyword entries, their values, list entries, their
// items, then the strings. The first pass adds up sizes and the second writes, so any change to
// what is written must be made in both, or the writes run past the block.
lc::ErrCode Parser::Pack(HGLOBAL* out)
{
    // Resolve the defaults by name; sizes first.
    std::uint64_t size = kPPDHeaderSize;
    std::uint64_t pool = 1;
    for (const Keyword& k : m_keywords) {
        // One keyword with 2 values and one list with 2 items give 16 + 14 + 16 + 8 + 16 = 70. The
        // values then start at 30, the list entry at 46, the items at 54 and the strings at 70.
        size += kPPDKeywordEntrySize + 8ull * k.values.size();
        for (const Value& v : k.values)
            pool += (v.value.empty() && !v.set ? 0 : v.value.size() + 1) +
                    (v.second.empty() ? 0 : v.second.size() + 1);
    }
    for (const ChoiceList& l : m_lists) {
        size += kPPDListEntrySize + 8ull * l.items.size();
        for (const auto& [name, translation] : l.items)
            pool += name.size() + 1 + (translation.empty() ? 0 : translation.size() + 1);
    }
    // Sums are kept in 64 bits until this test, so a huge description cannot wrap round to a small
    // size. Below the limit all offsets fit 32 bits.
    if (m_keywords.size() > 0xFFFF || m_lists.size() > 0xFFFF || size + pool > kMaxBlock)
        return kErrPPDTooLarge;
    const auto total = static_cast<std::uint32_t>(size + pool);

    HGLOBAL block = 0;
    if (lc::ErrCode err = VMNewHandle(total, &block); err != lc::kNoErr)
        return err;
    void* data = nullptr;
    if (lc::ErrCode err = VMLockHandle(block, &data); err != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never handed out");
        return err;
    }
    auto* base = static_cast<std::uint8_t*>(data);
    std::uint32_t strings = static_cast<std::uint32_t>(size);  // the pool follows the arrays
    // Copies a string into the pool and returns its offset from the block's start. With always
    // set, an empty string also gets an offset, so it differs from 0 for none. The terminating NUL
    // is stepped over and not written, so this counts on a zero-filled block.
    const auto put = [&](const std::string& s, bool always) -> std::uint32_t {
        if (s.empty() && !always)
            return 0;
        const std::uint32_t at = strings;
        std::memcpy(base + at, s.data(), s.size());
        strings += static_cast<std::uint32_t>(s.size() + 1);
        return at;
    };

    std::uint32_t at = kPPDHeaderSize;
    lc::StoreLE16(base + 0, static_cast<std::uint16_t>(m_keywords.size()));
    lc::StoreLE32(base + 2, at);
    std::uint32_t values = at + kPPDKeywordEntrySize * static_cast<std::uint32_t>(m_keywords.size());
    for (const Keyword& k : m_keywords) {
        // 0xFFFF cannot clash with a real choice: Store stops a list at 0xFFFF items, so the last
        // position is 0xFFFE. It stays in place when the default names a choice that no statement
        // listed.
        std::uint16_t defaultChoice = 0xFFFF;
        if (k.hasDefault && k.listId >= 0) {
            if (const auto l = m_listIndex.find(k.listId); l != m_listIndex.end()) {
                const auto& byName = m_lists[l->second].byName;
                if (const auto d = byName.find(k.defaultName); d != byName.end())
                    defaultChoice = d->second;
            }
        }
        // Entries are 14 bytes long, so their 32-bit fields are not aligned. They are written
        // through the StoreLE helpers, which also fix the byte order.
        std::uint8_t* e = base + at;
        lc::StoreLE16(e + 0, static_cast<std::uint16_t>(k.id));
        lc::StoreLE16(e + 2, static_cast<std::uint16_t>(k.listId));
        lc::StoreLE16(e + 4, defaultChoice);
        lc::StoreLE16(e + 6, k.kind);
        lc::StoreLE16(e + 8, static_cast<std::uint16_t>(k.values.size()));
        lc::StoreLE32(e + 10, k.values.empty() ? 0 : values);
        for (const Value& v : k.values) {
            lc::StoreLE32(base + values, v.set ? put(v.value, true) : 0);
            lc::StoreLE32(base + values + 4, put(v.second, false));
            values += 8;
        }
        at += kPPDKeywordEntrySize;
    }
    // The value cursor now stands just behind the last value, which is where the list entries
    // begin.
    at = values;
    lc::StoreLE16(base + 6, static_cast<std::uint16_t>(m_lists.size()));
    lc::StoreLE32(base + 8, at);
    std::uint32_t items = at + kPPDListEntrySize * static_cast<std::uint32_t>(m_lists.size());
    for (const ChoiceList& l : m_lists) {
        lc::StoreLE16(base + at, static_cast<std::uint16_t>(l.id));
        lc::StoreLE16(base + at + 2, static_cast<std::uint16_t>(l.items.size()));
        lc::StoreLE32(base + at + 4, l.items.empty() ? 0 : items);
        for (const auto& [name, translation] : l.items) {
            lc::StoreLE32(base + items, put(name, true));
            lc::StoreLE32(base + items + 4, put(translation, false));
            items += 8;
        }
        at += kPPDListEntrySize;
    }
    lc::StoreLE16(base + 12, m_formatVersion);
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    *out = block;
    return lc::kNoErr;
}

}  // namespace

// Returns -1 for an unknown name and also for rows whose id is -1, such as CloseGroup. Include and
// SymbolValue give other negative ids, so callers should test for a negative result and not just
// for -1.
std::int16_t FindPPDTableKeyword(const char* keyword, std::size_t length)
{
    if (!keyword)
        return -1;
    const TableKeyword* rec = FindTable(std::string_view(keyword, length));
    return rec ? rec->id : -1;
}

const char* GetPPDTableKeywordName(std::int16_t id)
{
    // Negative ids are refused because several rows share -1 and no single name would answer.
    // Option ids from 57 on have their names in the compiled block, not in this table.
    if (id < 0 || id >= kPPDFirstOption)
        return nullptr;
    // The first row with the id wins: 45 stands for both OpenUI and JCLOpenUI and gives "OpenUI".
    for (const TableKeyword& k : kTable)
        if (k.id == id)
            return k.name;
    return nullptr;
}

// Compiles a description that is already in memory. fileName serves for messages, for finding the
// folder of included files and for the loop check. On failure *out is 0 and found, when given,
// holds the reason, except for refused arguments.
lc::ErrCode CompilePPDImage(const std::uint8_t* bytes, std::size_t size, const char* fileName,
                            HGLOBAL* out, PPDDiagnostics* found)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    // A null pointer with size 0 is accepted as an empty text, which is also what CompilePPD may
    // pass for an empty file.
    if (!bytes && size)
        return lc::Fail(lc::kErrRefused);
    if (found)
        *found = {};
    Source top;
    top.name = fileName ? fileName : "";
    top.folder = top.name.empty() ? std::string() : FolderOf(top.name);
    top.bytes = bytes;
    top.size = size;
    struct stat info {};
    // If the name does not lead to a file, device and inode stay 0 and the text is compiled all
    // the same.
    if (!top.name.empty() && stat(top.name.c_str(), &info) == 0) {
        top.device = info.st_dev;
        top.inode = info.st_ino;
    }
    Parser parser(found);
    if (lc::ErrCode err = parser.Run(top); err != lc::kNoErr)
        return lc::Fail(err);
    // Pack does not record diagnostics itself, unlike the parse, so its failure is noted here.
    // Line -1 means that no line applies.
    if (lc::ErrCode err = parser.Pack(out); err != lc::kNoErr) {
        if (found)
            found->fatal = {err, true, top.name, -1, {}};
        return lc::Fail(err);
    }
    return lc::kNoErr;
}

// Reads the file and leaves the rest to CompilePPDImage. Failures to open or read are reported
// with the Include code and line -1.
lc::ErrCode CompilePPD(const char* fileName, HGLOBAL* out, PPDDiagnostics* found)
{
    if (!fileName || !out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    if (found)
        *found = {};
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        if (found)
            found->fatal = {kErrPPDInclude, true, fileName, -1, {}};
        return lc::Fail(kErrPPDInclude);
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    std::size_t got = 0;
    // Reads in pieces until nothing more comes, so the size need not be known beforehand. The
    // limit is tested before a piece is appended, which keeps the buffer at 16 MiB or less.
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        if (bytes.size() + got > kMaxBlock) {
            std::fclose(file);
            if (found)
                found->fatal = {kErrPPDTooLarge, true, fileName, -1, {}};
            return lc::Fail(kErrPPDTooLarge);
        }
        bytes.insert(bytes.end(), piece, piece + got);
    }
    // fread returns 0 both at the end of the file and on an error, so the error state is needed to
    // tell them apart, and it must be read before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (found)
            found->fatal = {kErrPPDInclude, true, fileName, -1, {}};
        return lc::Fail(kErrPPDInclude);
    }
    return CompilePPDImage(bytes.data(), bytes.size(), fileName, out, found);
}

namespace {

// The program-wide switch, on until SetPPDParserAlerts changes it. It governs what is shown;
// diagnostics are collected either way.
bool& ParserAlerts()
{
    static bool on = true;
    return on;
}

// Picks one of three message forms: with the offending text when there is one, without a place
// when the line is -1, otherwise with the line number. The file appears without its folder. When
// the shell services cannot be had, nothing is shown.
void ShowPPDAlert(const PPDAlert& alert, bool fatal)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    const std::size_t slash = alert.file.rfind('/');
    const std::string name = slash == std::string::npos ? alert.file : alert.file.substr(slash + 1);
    const std::string line = std::to_string(alert.line);
    const auto reason = static_cast<std::int16_t>(alert.reason);
    if (!alert.text.empty())
        shell->errorAlertReasonTexts(fatal ? kAlertPPDFatalKeyword : kAlertPPDWarningKeyword,
                                     reason, name.c_str(), alert.text.c_str());
    else if (alert.line < 0)
        shell->errorAlertReasonTexts(fatal ? kAlertPPDFatal : kAlertPPDWarning, reason,
                                     name.c_str(), nullptr);
    else
        shell->errorAlertReasonTexts(fatal ? kAlertPPDFatalAtLine : kAlertPPDWarningAtLine,
                                     reason, name.c_str(), line.c_str());
}

}  // namespace

void SetPPDParserAlerts(bool on) { ParserAlerts() = on; }

bool PPDParserAlertsOn() { return ParserAlerts(); }

// Warnings are shown only if the description itself contains an ORRWarnings statement, and they
// come before the fatal error. The fatal error does not depend on that statement, only on the
// program-wide switch.
void ShowPPDAlerts(const PPDDiagnostics& found)
{
    if (!ParserAlerts())
        return;
    if (found.warningsOn)
        for (const PPDAlert& alert : found.warnings)
            ShowPPDAlert(alert, false);
    if (found.fatal.reason != lc::kNoErr)
        ShowPPDAlert(found.fatal, true);
}

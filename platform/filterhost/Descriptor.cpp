/*
 * Searches, edits and compares keyed lists of typed values, which may nest further lists, and
 * converts them to and from JSON. Writing walks the items recursively and appends text to one
 * string. Reading takes two passes: JsonReader turns the text into a tree of JsonValue, then
 * ItemsFromJson checks that tree and fills a Descriptor. Syntax errors carry a byte offset, errors
 * of meaning a path such as items[2].items[0]. A new DescKind needs a branch in both
 * AppendDescriptor and ItemsFromJson, and its fields in the DescItem comparison.
 */
#include "platform/filterhost/Descriptor.h"

#include "platform/filterhost/FilterResources.h"
#include "platform/base/ByteOrder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lc::filterhost {

// Linear search that returns the first item with the key, or null when there is none. The pointer
// refers into items, so don't hold it across a Put, which can replace that item or append to the
// list.
const DescItem* Descriptor::Find(std::uint32_t key) const
{
    for (const DescItem& item : items)
        if (item.key == key)
            return &item;
    return nullptr;
}

// Order counts: the same items in a different order compare unequal.
bool operator==(const Descriptor& a, const Descriptor& b)
{
    return a.items == b.items;
}

// Compares the fields of every kind, not just the one that kind selects, so a leftover value in an
// unused field makes two items differ. Nested objects are compared recursively through object.
// Numbers use plain ==, so an item holding NaN is not equal even to itself.
bool operator==(const DescItem& a, const DescItem& b)
{
    return a.key == b.key && a.kind == b.kind && a.integer == b.integer && a.number == b.number &&
           a.boolean == b.boolean && a.path == b.path && a.enumType == b.enumType &&
           a.enumValue == b.enumValue && a.classId == b.classId && a.object == b.object;
}

// Replaces the first item with the same key in its old position, or appends when the key is new. A
// list built through Put alone therefore has unique keys in order of first insertion.
void Descriptor::Put(DescItem item)
{
    for (DescItem& existing : items) {
        if (existing.key == item.key) {
            existing = std::move(item);
            return;
        }
    }
    items.push_back(std::move(item));
}

// Like the other Make functions, sets the key, the kind and the fields that kind uses. The rest
// stay as DescItem constructs them, which lets two items made from the same arguments compare
// equal.
DescItem DescItem::MakeInteger(std::uint32_t key, std::int32_t value)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Integer;
    item.integer = value;
    return item;
}

DescItem DescItem::MakeFloat(std::uint32_t key, double value)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Float;
    item.number = value;
    return item;
}

DescItem DescItem::MakeBoolean(std::uint32_t key, bool value)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Boolean;
    item.boolean = value;
    return item;
}

DescItem DescItem::MakeAlias(std::uint32_t key, std::string path)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Alias;
    item.path = std::move(path);
    return item;
}

DescItem DescItem::MakeEnumerated(std::uint32_t key, std::uint32_t type, std::uint32_t value)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Enumerated;
    item.enumType = type;
    item.enumValue = value;
    return item;
}

// Takes the nested descriptor by value and moves it in, so a caller that passes an rvalue avoids
// copying the whole subtree.
DescItem DescItem::MakeObject(std::uint32_t key, std::uint32_t classId, Descriptor object)
{
    DescItem item;
    item.key = key;
    item.kind = DescKind::Object;
    item.classId = classId;
    item.object = std::move(object);
    return item;
}

// Accepts two spellings, told apart by length: four printable ASCII characters, or 0x followed by
// exactly eight hex digits for codes that can't be typed. On failure *out is left untouched.
bool ParseFourCc(const std::string& text, std::uint32_t* out)
{
    if (text.size() == 4) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are either negative,
        // so below 0x20, or above 0x7E.
        for (char c : text)
            if (c < 0x20 || c > 0x7E)
                return false;
        *out = LoadBE32(text.data());
        return true;
    }
    if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t code = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // Eight digits of four bits fill the 32-bit code exactly, so nothing is shifted out:
            // 0x0000001F gives 1, then 1 * 16 + 15 = 31.
            code = (code << 4) | static_cast<std::uint32_t>(digit);
        }
        *out = code;
        return true;
    }
    return false;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

void AppendJsonString(const std::string& text, std::string* out)
{
    *out += '"';
    // The unsigned type matters: with a signed char, bytes of 0x80 and above would be negative and
    // pass the c < 0x20 test below. As it is, they are copied through unchanged, which keeps UTF-8
    // text intact.
    for (unsigned char c : text) {
        switch (c) {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                *out += escaped;
            } else {
                *out += static_cast<char>(c);
            }
        }
    }
    *out += '"';
}

// Writes the items as a JSON array, one item to a line. depth counts the enclosing descriptors and
// affects layout only: at depth 0 items are indented by two spaces and the closing bracket by
// none, at depth 1 by four and two.
void AppendDescriptor(const Descriptor& descriptor, int depth, std::string* out)
{
    const std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    *out += "[";
    for (std::size_t i = 0; i < descriptor.items.size(); ++i) {
        const DescItem& item = descriptor.items[i];
        *out += i == 0 ? "\n" : ",\n";
        *out += indent + "{\"key\": ";
        AppendJsonString(FourCcText(item.key), out);
        *out += ", \"type\": ";
        switch (item.kind) {
        case DescKind::Integer:
            *out += "\"integer\", \"value\": " + std::to_string(item.integer);
            break;
        case DescKind::Float: {
            // The %.17g format gives enough digits for a double to read back exactly; the longest
            // results, such as -1.7976931348623157e+308, take 24 characters. JSON has no spelling
            // for infinity or NaN, so those are written as 0.
            char number[40];
            if (std::isfinite(item.number))
                std::snprintf(number, sizeof number, "%.17g", item.number);
            else
                std::snprintf(number, sizeof number, "0");
            *out += std::string("\"float\", \"value\": ") + number;
            break;
        }
        case DescKind::Boolean:
            *out += std::string("\"boolean\", \"value\": ") + (item.boolean ? "true" : "false");
            break;
        case DescKind::Alias:
            *out += "\"alias\", \"value\": ";
            AppendJsonString(item.path, out);
            break;
        case DescKind::Enumerated:
            *out += "\"enumerated\", \"enumType\": ";
            AppendJsonString(FourCcText(item.enumType), out);
            *out += ", \"value\": ";
            AppendJsonString(FourCcText(item.enumValue), out);
            break;
        case DescKind::Object:
            *out += "\"object\", \"class\": ";
            AppendJsonString(FourCcText(item.classId), out);
            *out += ", \"items\": ";
            // The nested array opens on the current line, and its own items go one step further
            // in.
            AppendDescriptor(item.object, depth + 1, out);
            break;
        }
        *out += "}";
    }
    // An empty list skips the line break and comes out as [].
    if (!descriptor.items.empty())
        *out += "\n" + std::string(static_cast<std::size_t>(2 * depth), ' ');
    *out += "]";
}

// ---- reading: a small JSON reader for the form above ----------------------------------------

struct JsonValue {
    // Says which of the fields below holds the value; the others keep their defaults.
    enum class Type { Null, Boolean, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    // True when the number was written with digits and an optional minus alone and fits in 64
    // bits; integer is meaningful only then. 5 qualifies, while 5.0 and 5e0 set just number.
    bool integral = false;
    long long integer = 0;
    std::string text;
    std::vector<JsonValue> elements;
    // Members of an object: names and values side by side (a pair would need the value's
    // type complete here).
    std::vector<std::string> memberNames;
    // Entry i belongs to memberNames[i], so the two vectors must grow together.
    std::vector<JsonValue> memberValues;

    // Returns the first member of that name, so a repeated name hides the later ones, or null when
    // it is absent. The pointer is valid while this value lives and its members don't change.
    const JsonValue* Member(const std::string& name) const
    {
        for (std::size_t i = 0; i < memberNames.size(); ++i)
            if (memberNames[i] == name)
                return &memberValues[i];
        return nullptr;
    }
};

// Recursive-descent reader with one position, m_at, that moves only forward. Each reading function
// leaves it just past what it accepted; on false an error has been recorded and the callers unwind
// at once, so a reader serves for one document. The text is held by reference and must outlive the
// reader.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : m_text(text) {}

    bool ReadDocument(JsonValue* out)
    {
        if (!ReadValue(out, 0))
            return false;
        // Trailing white space is allowed, such as the newline DescriptorToJson ends with; a
        // second value is not.
        SkipSpace();
        if (m_at != m_text.size())
            return Error("unexpected text after the document");
        return true;
    }

    const std::string& ErrorText() const { return m_error; }

private:
    // Bounds the recursion, and so the stack used. The document is depth 0, and each nested
    // descriptor costs two levels: the item's object and its items array.
    static constexpr int kMaxDepth = 64;

    // Keeps the first message, since that one is nearest the cause, and later calls on the way out
    // leave it alone. Returning false lets callers report and fail in one statement.
    bool Error(const std::string& why)
    {
        if (m_error.empty())
            m_error = "JSON offset " + std::to_string(m_at) + ": " + why;
        return false;
    }

    void SkipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\t'))
            ++m_at;
    }

    // When less text remains than the word needs, compare sees a shorter string and reports a
    // difference. Letters after the word, as in truex, are left for the caller, which then misses
    // its separator or the end of the text.
    bool Literal(const char* word)
    {
        const std::string expected(word);
        if (m_text.compare(m_at, expected.size(), expected) != 0)
            return Error("unknown literal");
        m_at += expected.size();
        return true;
    }

    // The first character decides the kind of value. Whatever matches no other kind goes to
    // ReadNumber, which also rejects strays: in [1,] the closing bracket yields an empty token and
    // the error "value expected".
    bool ReadValue(JsonValue* out, int depth)
    {
        if (depth > kMaxDepth)
            return Error("nested too deeply");
        SkipSpace();
        if (m_at >= m_text.size())
            return Error("value expected");
        const char c = m_text[m_at];
        if (c == '{')
            return ReadObject(out, depth);
        if (c == '[')
            return ReadArray(out, depth);
        if (c == '"') {
            out->type = JsonValue::Type::String;
            return ReadString(&out->text);
        }
        if (c == 't') {
            out->type = JsonValue::Type::Boolean;
            out->boolean = true;
            return Literal("true");
        }
        if (c == 'f') {
            out->type = JsonValue::Type::Boolean;
            out->boolean = false;
            return Literal("false");
        }
        if (c == 'n') {
            out->type = JsonValue::Type::Null;
            return Literal("null");
        }
        return ReadNumber(out);
    }

    bool ReadObject(JsonValue* out, int depth)
    {
        out->type = JsonValue::Type::Object;
        ++m_at;
        SkipSpace();
        // The empty object is handled before the loop, because the loop insists on a name and so
        // also refuses a comma right before the closing brace.
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string name;
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                return Error("member name expected");
            if (!ReadString(&name))
                return false;
            SkipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != ':')
                return Error("':' expected");
            ++m_at;
            JsonValue value;
            // Both this call and the one in ReadArray add a level, so objects and arrays count
            // towards the same depth limit.
            if (!ReadValue(&value, depth + 1))
                return false;
            out->memberNames.push_back(std::move(name));
            out->memberValues.push_back(std::move(value));
            SkipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size() && m_text[m_at] == '}') {
                ++m_at;
                return true;
            }
            return Error("',' or '}' expected");
        }
    }

    bool ReadArray(JsonValue* out, int depth)
    {
        out->type = JsonValue::Type::Array;
        ++m_at;
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            JsonValue value;
            if (!ReadValue(&value, depth + 1))
                return false;
            out->elements.push_back(std::move(value));
            SkipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size() && m_text[m_at] == ']') {
                ++m_at;
                return true;
            }
            return Error("',' or ']' expected");
        }
    }

    // Encodes one code point as one to four bytes: the first byte carries the length mark and the
    // top bits, and the following ones carry six bits each. 0xE9 becomes C3 A9, and 0x20AC becomes
    // E2 82 AC. ReadString combines or rejects surrogates before calling it.
    static void AppendUtf8(std::uint32_t cp, std::string* out)
    {
        if (cp < 0x80) {
            *out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            *out += static_cast<char>(0xC0 | (cp >> 6));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += static_cast<char>(0xE0 | (cp >> 12));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (cp >> 18));
            *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool ReadHex4(std::uint32_t* out)
    {
        // m_at never passes the end of the text, so this unsigned subtraction can't wrap.
        if (m_text.size() - m_at < 4)
            return Error("\\u escape cut short");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return Error("bad \\u escape");
        }
        *out = value;
        return true;
    }

    // Expects m_at on the opening quote and appends to *out, so callers pass an empty string.
    bool ReadString(std::string* out)
    {
        ++m_at;  // the opening quote
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // The cast keeps UTF-8 bytes from looking like control characters where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20)
                return Error("control character in a string");
            if (c != '\\') {
                *out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (m_at >= m_text.size())
                break;
            const char e = m_text[m_at++];
            switch (e) {
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case '/': *out += '/'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!ReadHex4(&cp))
                    return false;
                // Code points above 0xFFFF arrive as two escapes, a high half and a low half, and
                // are joined before encoding. Either half alone is an error, as UTF-8 has no form
                // for it.
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t low = 0;
                    if (m_text.compare(m_at, 2, "\\u") != 0)
                        return Error("lone surrogate");
                    m_at += 2;
                    // If ReadHex4 itself failed, its more precise message stands, because Error
                    // doesn't overwrite.
                    if (!ReadHex4(&low) || low < 0xDC00 || low > 0xDFFF)
                        return Error("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return Error("lone surrogate");
                }
                AppendUtf8(cp, out);
                break;
            }
            default:
                return Error("unknown escape");
            }
        }
        return Error("unterminated string");
    }

    bool ReadNumber(JsonValue* out)
    {
        const std::size_t start = m_at;
        bool integral = true;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        // Gathers a run of number characters without checking their order; strtod judges the token
        // afterwards. For 1-2 it stops after the 1, the end pointer falls short of the token, and
        // the number is refused.
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c >= '0' && c <= '9') {
                ++m_at;
            } else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
                integral = false;
                ++m_at;
            } else {
                break;
            }
        }
        const std::string token = m_text.substr(start, m_at - start);
        if (token.empty() || token == "-")
            return Error("value expected");
        char* end = nullptr;
        // The library sets errno on a range error but doesn't clear it on success, so it must be
        // zeroed before each conversion. A value such as 1e999 is refused here.
        errno = 0;
        out->type = JsonValue::Type::Number;
        out->number = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || errno == ERANGE)
            return Error("bad number");
        // A whole number too large for 64 bits is not an error: integral stays false, so an
        // integer item refuses it while a float item can still use number.
        if (integral) {
            errno = 0;
            out->integer = std::strtoll(token.c_str(), &end, 10);
            out->integral = errno == 0;
        }
        return true;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
    std::string m_error;
};

// Reads a required member as a code. The reason names the member but not the place; ItemsFromJson
// puts the path in front.
bool CodeMember(const JsonValue& item, const char* name, std::uint32_t* out, std::string* why)
{
    const JsonValue* value = item.Member(name);
    if (!value || value->type != JsonValue::Type::String || !ParseFourCc(value->text, out)) {
        *why = std::string("\"") + name + "\" must be a four-character code";
        return false;
    }
    return true;
}

// Checks one array of items and appends them to *out, recursing for nested objects. On failure
// *why holds the path and the reason, and *out may already contain the items before the bad one.
// Members with unfamiliar names are ignored.
bool ItemsFromJson(const JsonValue& array, Descriptor* out, std::string* why, const std::string& at)
{
    if (array.type != JsonValue::Type::Array) {
        *why = at + ": \"items\" must be an array";
        return false;
    }
    for (std::size_t i = 0; i < array.elements.size(); ++i) {
        const JsonValue& element = array.elements[i];
        const std::string here = at + "[" + std::to_string(i) + "]";
        if (element.type != JsonValue::Type::Object) {
            *why = here + ": an item must be an object";
            return false;
        }
        DescItem item;
        std::string reason;
        if (!CodeMember(element, "key", &item.key, &reason)) {
            *why = here + ": " + reason;
            return false;
        }
        const JsonValue* type = element.Member("type");
        const JsonValue* value = element.Member("value");
        // A missing or non-string type becomes empty text, matches no branch below and ends in the
        // unknown type error.
        const std::string typeName =
            type && type->type == JsonValue::Type::String ? type->text : std::string();
        if (typeName == "integer") {
            // Tests integral before the range because integer is set only then. 2147483647 is
            // accepted; 2147483648 and 5.0 are refused.
            if (!value || value->type != JsonValue::Type::Number || !value->integral ||
                value->integer < INT32_MIN || value->integer > INT32_MAX) {
                *why = here + ": an integer value must be a whole number in 32 bits";
                return false;
            }
            item.kind = DescKind::Integer;
            item.integer = static_cast<std::int32_t>(value->integer);
        } else if (typeName == "float") {
            // Whole numbers are accepted too, because the writer's %.17g prints 3.0 as 3; the
            // declared type, not the spelling, makes the item a float.
            if (!value || value->type != JsonValue::Type::Number) {
                *why = here + ": a float value must be a number";
                return false;
            }
            item.kind = DescKind::Float;
            item.number = value->number;
        } else if (typeName == "boolean") {
            if (!value || value->type != JsonValue::Type::Boolean) {
                *why = here + ": a boolean value must be true or false";
                return false;
            }
            item.kind = DescKind::Boolean;
            item.boolean = value->boolean;
        } else if (typeName == "alias") {
            if (!value || value->type != JsonValue::Type::String) {
                *why = here + ": an alias value must be a string";
                return false;
            }
            item.kind = DescKind::Alias;
            item.path = value->text;
        } else if (typeName == "enumerated") {
            item.kind = DescKind::Enumerated;
            // The second check runs only if the first succeeds, so reason describes the first
            // member at fault.
            if (!CodeMember(element, "enumType", &item.enumType, &reason) ||
                !CodeMember(element, "value", &item.enumValue, &reason)) {
                *why = here + ": " + reason;
                return false;
            }
        } else if (typeName == "object") {
            item.kind = DescKind::Object;
            if (!CodeMember(element, "class", &item.classId, &reason)) {
                *why = here + ": " + reason;
                return false;
            }
            const JsonValue* items = element.Member("items");
            if (!items) {
                *why = here + ": an object needs \"items\"";
                return false;
            }
            // The inner call has already set *why with the full path, so nothing is added here.
            if (!ItemsFromJson(*items, &item.object, why, here + ".items"))
                return false;
        } else {
            *why = here + ": unknown type \"" + typeName + "\"";
            return false;
        }
        // Appends directly instead of using Put, so repeated keys survive in their written order,
        // and Find then returns the first.
        out->items.push_back(std::move(item));
    }
    return true;
}

}  // namespace

// Wraps the array in an object with one member, the form DescriptorFromJson requires. An empty
// descriptor gives {"items": []} and a newline.
std::string DescriptorToJson(const Descriptor& descriptor)
{
    std::string out = "{\"items\": ";
    AppendDescriptor(descriptor, 0, &out);
    out += "}\n";
    return out;
}

// Changes *out only on success, so a caller keeps its old descriptor when the text is bad. error
// may be null; when given, it is written only on failure.
ErrCode DescriptorFromJson(const std::string& json, Descriptor* out, std::string* error)
{
    JsonValue document;
    JsonReader reader(json);
    if (!reader.ReadDocument(&document)) {
        if (error)
            *error = reader.ErrorText();
        return Fail(kErrFilterDescriptor);
    }
    std::string why;
    const JsonValue* items =
        document.type == JsonValue::Type::Object ? document.Member("items") : nullptr;
    // Filled locally because ItemsFromJson can fail after adding some items; it is moved to the
    // caller once the whole tree has passed.
    Descriptor descriptor;
    if (!items) {
        why = "the document must be an object with \"items\"";
    } else if (ItemsFromJson(*items, &descriptor, &why, "items")) {
        *out = std::move(descriptor);
        return kNoErr;
    }
    if (error)
        *error = why;
    return Fail(kErrFilterDescriptor);
}

}  // namespace lc::filterhost

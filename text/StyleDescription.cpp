/*
 * Turns a style's formatting into readable text such as "Base + label: value - label" by comparing
 * a spec triple with an optional base and an optional mask. BuildStyleDescription checks its
 * arguments and runs a Builder, which writes the character attributes and then the paragraph
 * attributes through a DescText that cuts at kStyleDescMaxLength. The words come from two label
 * tables at file scope, so LoadStyleDescLabels has to run first; a label that is not loaded reads
 * as an empty string. Font, rule set and colour names, and a few comparison defaults, come from
 * the current publication. DescribeStyleToItem passes the finished text to a dialog item, and
 * GetNextStyleName finds the text for the next-style part.
 */
#include "text/StyleDescription.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "store/services/ShellServices.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The name fields of the records whose names are written: a font record's name fills its
// first 64 bytes, a colour's its first 32, a rule set's kRuleSetNameSize.
constexpr std::size_t kFontNameSize = 64;
constexpr std::size_t kColorNameSize = 32;

// Comparison values without a base.
constexpr std::int16_t kNoBaseColor = 3;

// The mode bit of ParaSpec byte 2 that puts the paragraph into the table of contents, and the
// hyphenation bit.
constexpr std::uint8_t kParaFlagTableOfContents = 0x40;
constexpr std::uint8_t kParaFlagHyphenate = 0x08;

// TypeSpec byte 37 bits written as flags.
constexpr std::uint8_t kTypeOption1 = 0x01;
constexpr std::uint8_t kTypeOption2 = 0x02;

// Labels are numbered from 1, so slot 0 stays null and the arrays are one longer than the label
// counts. A null slot means the label is not loaded.
std::array<char*, kStyleDescLabelCountA + 1> g_labelsA{};
std::array<char*, kStyleDescLabelCountB + 1> g_labelsB{};

// Each slot is nulled after its block is freed, so LabelOf answers "" instead of a dangling
// pointer and a second call cannot free a block twice.
template <std::size_t N>
void FreeTable(std::array<char*, N>& table)
{
    for (char*& entry : table) {
        VMFree(entry);
        entry = nullptr;
    }
}

// Slot n gets the string with id first + n, so the id `first` itself is not read. A missing string
// or a failed allocation leaves its slot null and the loop goes on with the next one. Slots are
// overwritten without being freed, so the table must be empty on entry.
template <std::size_t N>
void LoadTable(std::array<char*, N>& table, std::uint16_t first)
{
    // The strings are found by their ids; the tables' group numbers are not part of the key.
    for (std::size_t n = 1; n < N; ++n) {
        char text[kStyleDescLabelSize] = {};
        const std::int32_t length =
            lc::GetResString(0, first + static_cast<std::uint32_t>(n), text, sizeof text);
        if (length <= 0)
            continue;
        auto* copy = static_cast<char*>(VMAllocate(static_cast<std::uint32_t>(length) + 1));
        if (!copy)
            continue;
        // The extra byte is the terminating NUL, which lies inside `text` only while length is
        // below kStyleDescLabelSize.
        std::memcpy(copy, text, static_cast<std::size_t>(length) + 1);
        table[n] = copy;
    }
}

// Zero, a number past the end and a slot that is not loaded all give "", so callers append the
// result without testing it.
template <std::size_t N>
const char* LabelOf(const std::array<char*, N>& table, int n)
{
    if (n <= 0 || static_cast<std::size_t>(n) >= N || !table[static_cast<std::size_t>(n)])
        return "";
    return table[static_cast<std::size_t>(n)];
}

const char* LabelA(int n) { return LabelOf(g_labelsA, n); }
const char* LabelB(int n) { return LabelOf(g_labelsB, n); }

// The description as it grows: every piece is cut to the room left, on a character boundary
// of the system code page.
class DescText {
public:
    // `out` must hold kStyleDescMaxLength + 1 bytes, because the NUL is written after up to
    // kStyleDescMaxLength characters. It is a valid empty string from here on.
    explicit DescText(char* out) : m_out(out) { m_out[0] = '\0'; }

    [[nodiscard]] std::size_t Length() const { return m_length; }

    void Append(const char* text)
    {
        // m_length stays at or below kStyleDescMaxLength, so this unsigned subtraction cannot
        // wrap.
        const std::size_t room = kStyleDescMaxLength - m_length;
        std::size_t n = std::strlen(text);
        // The cut goes back to the start of a character. With 5 bytes of room, a text of three
        // two-byte characters is cut to 4 bytes, so no half character is stored.
        if (n > room)
            n = static_cast<std::size_t>(
                lc::CharStartAt(lc::GetCurCodePage(), text, static_cast<std::int32_t>(n),
                                static_cast<std::int32_t>(room)));
        std::memcpy(m_out + m_length, text, n);
        m_length += n;
        m_out[m_length] = '\0';
    }

    // " + label: value", without the joiner at the start of the text.
    void Part(const char* label, const char* value)
    {
        // The text may already hold a prefix or earlier parts; only the very first piece goes
        // without the joiner.
        if (m_length > 0)
            Append(" + ");
        Append(label);
        Append(": ");
        Append(value);
    }
    // Label B 22 takes the place of the value when the mask says that the formatting does not
    // agree on one.
    void Mixed(const char* label) { Part(label, LabelB(22)); }
    // " + label" or " - label", with the joiner even at the start.
    void Flag(bool on, const char* label)
    {
        Append(on ? " + " : " - ");
        Append(label);
    }
    // Adds the sign directly to the value written last, without a joiner, so it has to follow the
    // Part call it belongs to.
    void Percent()
    {
        if (m_length < kStyleDescMaxLength)
            Append("%");
    }

private:
    char* m_out;
    std::size_t m_length = 0;
};

// Reads the name at the start of a list element. At most size - 1 bytes are taken, so a field
// filled without a NUL does not run into the data behind it. The name is copied into the string
// before the element is released.
lc::ErrCode ReadName(HSTORELIST list, std::int32_t index, std::size_t size, std::string* name)
{
    std::uint8_t* element = nullptr;
    // A null element without an error code is turned into kErrStoreNoElement, so callers need to
    // test only the code.
    if (const lc::ErrCode err = FSReadElement(list, index, &element, nullptr);
        err != lc::kNoErr || !element)
        return err != lc::kNoErr ? err : lc::Fail(kErrStoreNoElement);
    const char* text = reinterpret_cast<const char*>(element);
    name->assign(text, strnlen(text, size - 1));
    lc::IgnoreCode(FSReleaseElement(list), "the element read above");
    return lc::kNoErr;
}

std::string Tenths(const ShellServices& shell, std::uint16_t tenths)
{
    char text[16] = {};
    shell.formatTenths(text, tenths);
    return text;
}

// Tenths with the decimal digit always written, in the shell's separator.
std::string TenthsWithDigit(const ShellServices& shell, std::uint16_t tenths)
{
    // The shell's text for whole values is taken to end without a decimal digit: 900 comes back as
    // "90" and gets the separator and "0" added, giving "90.0", while 985 is already "98.5" and
    // stays as it is.
    std::string text = Tenths(shell, tenths);
    if (tenths % 10 == 0) {
        const std::string tenth = Tenths(shell, 1);   // "0", the separator, "1"
        // The separator is the middle byte of the shell's text for one tenth. When that text is
        // not exactly three bytes long, '.' is used.
        text += tenth.size() == 3 ? tenth[1] : '.';
        text += '0';
    }
    return text;
}

std::string Measure(const ShellServices& shell, std::int32_t twips)
{
    char text[64] = {};
    shell.formatMeasureText(twips, text, sizeof text);
    return text;
}

// Each attribute has three outcomes: the mask shows it as mixed and the mixed label is written, it
// equals the comparison value and is mostly left out, or its value is written. A null mask means
// nothing is mixed. With a null base, a fixed value or the publication default usually takes the
// base's place.
class Builder {
public:
    Builder(const ShellServices& shell, const lc::SpecTriple& triple, const lc::SpecTriple* mask,
            const lc::SpecTriple* base, char* out)
        : m_shell(shell), m_t(triple), m_mask(mask), m_base(base), m_text(out)
    {
        // The publication's default specs are copied into typed members. They are compared against
        // only when there is no base.
        const DocumentState& pub = CurrentPub();
        std::memcpy(&m_pubType, pub.settings.typeSpec, sizeof m_pubType);
        std::memcpy(&m_pubPara, pub.settings.paraSpec, sizeof m_pubPara);
    }

    // The call order here is the order of the text. Only TypeParts can fail, because it reads
    // names from lists; the text written up to then stays in the buffer, terminated.
    lc::ErrCode Run(const char* prefix, const char* nextName)
    {
        if (prefix)
            m_text.Append(prefix);
        if (nextName)
            m_text.Part(LabelA(14), nextName);
        if (const lc::ErrCode err = TypeParts(); err != lc::kNoErr)
            return err;
        ParaParts();
        return lc::kNoErr;
    }

private:
    const lc::TypeSpec& T() const { return m_t.type; }
    const lc::ParaSpec& P() const { return m_t.para; }
    // The mask and base accessors answer null when none was given, so each use has to test the
    // pointer before reading a field.
    const lc::TypeSpec* MT() const { return m_mask ? &m_mask->type : nullptr; }
    const lc::ParaSpec* MP() const { return m_mask ? &m_mask->para : nullptr; }
    const lc::TypeSpec* BT() const { return m_base ? &m_base->type : nullptr; }
    const lc::ParaSpec* BP() const { return m_base ? &m_base->para : nullptr; }

    template <typename F, typename M>
    static bool WordMixed(const F* mask, M F::*field)
    {
        return mask && !lc::IsUniform(mask->*field);
    }
    // For a field of several bits: mixed only when none of its mask bits is set. With bits 0x0006
    // and a mask of 0x0002 the field counts as uniform here, while BitMixed would call it mixed.
    // `mask` only tells whether there is a mask, since callers pass a maskValue of 0 without one
    // and that would read as mixed.
    static bool BitsMixed(const void* mask, std::uint32_t maskValue, std::uint32_t bits)
    {
        return mask && (maskValue & bits) == 0;
    }
    static bool BitMixed(const void* mask, std::uint32_t maskValue, std::uint32_t bit)
    {
        return mask && (maskValue & bit) != bit;
    }

    // A flag that is written when it differs from the base's (0 without a base).
    void FlagBit(std::uint32_t value, std::uint32_t baseValue, const void* mask,
                 std::uint32_t maskValue, std::uint32_t bit, const char* label)
    {
        // The exclusive-or picks out a changed bit: value 0x01 against base 0x03 with bit 0x02
        // differs and is off in the value, so " - label" is written. An equal bit writes nothing.
        if (BitMixed(mask, maskValue, bit))
            m_text.Mixed(label);
        else if ((value ^ baseValue) & bit)
            m_text.Flag((value & bit) != 0, label);
    }

    // The two bits of an exclusive pair, labels for the first and the second bit.
    void Pair(std::uint16_t first, std::uint16_t second, int mixedLabel, int firstLabel,
              int secondLabel)
    {
        // Both bits are compared as one field, so a change from one to the other is one change and
        // not an off and an on.
        const std::uint16_t bits = first | second;
        const std::uint16_t value = T().styleBits & bits;
        const std::uint16_t baseValue = BT() ? (BT()->styleBits & bits) : 0;
        if (BitsMixed(MT(), MT() ? MT()->styleBits : 0, bits))
            m_text.Mixed(LabelB(mixedLabel));
        else if (value != baseValue) {
            // A base with the first bit and a style with the second give only " + second". The
            // minus form appears only when the style has neither bit, and then it names the one
            // the base had. Should both be set, the first is named.
            if (value & first)
                m_text.Flag(true, LabelB(firstLabel));
            else if (value & second)
                m_text.Flag(true, LabelB(secondLabel));
            else
                m_text.Flag(false, LabelB((baseValue & first) ? firstLabel : secondLabel));
        }
    }

    // Without a base most attributes are compared with 0, colour with kNoBaseColor, and set width
    // and track with the publication defaults. A value equal to its comparison value is not
    // mentioned.
    lc::ErrCode TypeParts()
    {
        const lc::TypeSpec& t = T();
        const lc::TypeSpec* mt = MT();
        const lc::TypeSpec* bt = BT();
        const DocumentState& pub = CurrentPub();

        if (WordMixed(mt, &lc::TypeSpec::font))
            m_text.Mixed(LabelA(1));
        else if (t.font != (bt ? bt->font : 0)) {
            std::string name;
            if (const lc::ErrCode err = ReadName(pub.fontList, t.font, kFontNameSize, &name);
                err != lc::kNoErr)
                return err;
            m_text.Part(LabelA(1), name.c_str());
        }

        // The position in this array plus 1 is the label number in table B, so the order must
        // match the label strings.
        constexpr std::array<std::uint16_t, 6> kBits = {
            lc::kStyleBold,   lc::kStyleItalic,  lc::kStyleUnderline,
            lc::kStyleShadow, lc::kStyleOutline, lc::kStyleStrikethru};
        for (std::size_t i = 0; i < kBits.size(); ++i)
            FlagBit(t.styleBits, bt ? bt->styleBits : 0, mt, mt ? mt->styleBits : 0, kBits[i],
                    LabelB(static_cast<int>(i) + 1));
        Pair(lc::kStyleAllCaps, lc::kStyleSmallCaps, 10, 11, 12);
        Pair(lc::kStyleSuperscript, lc::kStyleSubscript, 7, 8, 9);

        // These two bits are not compared with the base: a set bit is written even when the base
        // has it too, and a clear one writes nothing.
        for (const auto& [bit, label] :
             {std::pair{kTypeOption1, 42}, std::pair{kTypeOption2, 43}}) {
            if (BitMixed(mt, mt ? mt->optionFlags : 0, bit))
                m_text.Mixed(LabelB(label));
            else if (t.optionFlags & bit)
                m_text.Flag(true, LabelB(label));
        }

        if (WordMixed(mt, &lc::TypeSpec::ruleSet))
            m_text.Mixed(LabelA(30));
        else if (t.ruleSet != (bt ? bt->ruleSet : 0)) {
            std::string name;
            if (const lc::ErrCode err =
                    ReadName(pub.ruleSets, t.ruleSet, kRuleSetNameSize, &name);
                err != lc::kNoErr)
                return err;
            m_text.Part(LabelA(30), name.c_str());
        }

        if (BitMixed(mt, mt ? mt->flags : 0, lc::kTypeFlagNoBreak))
            m_text.Mixed(LabelB(32));
        else if (t.flags & lc::kTypeFlagNoBreak)
            m_text.Flag(true, LabelB(32));

        if (WordMixed(mt, &lc::TypeSpec::size))
            m_text.Mixed(LabelA(2));
        else if (t.size != (bt ? bt->size : 0))
            m_text.Part(LabelA(2), Tenths(m_shell, t.size).c_str());

        // kLeadingAuto is a marker and not a size, so it is shown as label B 21 instead of being
        // formatted as tenths.
        if (WordMixed(mt, &lc::TypeSpec::leading))
            m_text.Mixed(LabelA(3));
        else if (t.leading != (bt ? bt->leading : 0))
            m_text.Part(LabelA(3), t.leading == lc::kLeadingAuto
                                  ? LabelB(21)
                                  : Tenths(m_shell, t.leading).c_str());

        if (WordMixed(mt, &lc::TypeSpec::baselineShift))
            m_text.Mixed(LabelA(27));
        else if (t.baselineShift != (bt ? bt->baselineShift : 0)) {
            // Twentieths of a point, halved (towards zero) to tenths.
            const int tenths = t.baselineShift / 2;
            // Tenths takes an unsigned value, so the sign is carried by the choice of label. A
            // shift of -45 halves to -22 and is shown as 22 tenths with label 28; a positive shift
            // uses label 27.
            const auto shown = static_cast<std::uint16_t>(tenths < 0 ? -tenths : tenths);
            m_text.Part(LabelA(t.baselineShift >= 0 ? 27 : 28), Tenths(m_shell, shown).c_str());
        }

        if (WordMixed(mt, &lc::TypeSpec::color))
            m_text.Mixed(LabelA(4));
        else if (t.color != (bt ? bt->color : kNoBaseColor)) {
            std::string name;
            if (const lc::ErrCode err = ReadName(pub.colors, t.color, kColorNameSize, &name);
                err != lc::kNoErr)
                return err;
            m_text.Part(LabelA(4), name.c_str());
        }

        if (WordMixed(mt, &lc::TypeSpec::setWidth))
            m_text.Mixed(LabelA(13));
        else if (t.setWidth != (bt ? bt->setWidth : m_pubType.setWidth)) {
            // The normal width is written as a word; other widths become a percentage with one
            // decimal.
            if (t.setWidth == lc::kSetWidthNormal)
                m_text.Part(LabelA(13), LabelB(31));
            else {
                m_text.Part(LabelA(13), TenthsWithDigit(m_shell, t.setWidth).c_str());
                m_text.Percent();
            }
        }

        if (WordMixed(mt, &lc::TypeSpec::track))
            m_text.Mixed(LabelA(12));
        else if (t.track != (bt ? bt->track : m_pubType.track)) {
            // 0 means no label was found, and then the part is left out altogether instead of
            // showing an empty value.
            int label = 0;
            switch (t.track) {
            case lc::kTrackNormal: label = 27; break;
            case lc::kTrackLoose: label = 26; break;
            case lc::kTrackVeryLoose: label = 25; break;
            case lc::kTrackNone: label = 23; break;
            case lc::kTrackVeryTight: label = 29; break;
            case lc::kTrackTight: label = 28; break;
            default: break;   // a value no track has: nothing to name
            }
            if (label != 0)
                m_text.Part(LabelA(12), LabelB(label));
        }
        return lc::kNoErr;
    }

    // maskValue is 0 when there is no mask, so MP() is tested first. A value of 110 that differs
    // from `compare` is written as "label: 110%".
    void Spacing(std::int16_t value, std::int16_t maskValue, std::int16_t compare, int label)
    {
        if (MP() && !lc::IsUniform(maskValue))
            m_text.Mixed(LabelA(label));
        else if (value != compare) {
            m_text.Part(LabelA(label), std::to_string(value).c_str());
            m_text.Percent();
        }
    }

    void ParaParts()
    {
        const lc::ParaSpec& p = P();
        const lc::ParaSpec* mp = MP();
        const lc::ParaSpec* bp = BP();

        // Unlike the indents below, a uniform alignment is written whenever there is no base, even
        // the left one. It is written as a flag because the label itself is the value.
        if (WordMixed(mp, &lc::ParaSpec::alignment))
            m_text.Mixed(LabelA(5));
        else if (!bp || p.alignment != bp->alignment) {
            int label = 0;
            switch (p.alignment) {
            case lc::kAlignLeft: label = 13; break;
            case lc::kAlignRight: label = 14; break;
            case lc::kAlignCenter: label = 15; break;
            case lc::kAlignJustify: label = 16; break;
            case lc::kAlignForceJustify: label = 30; break;
            default: break;
            }
            if (label != 0)
                m_text.Flag(true, LabelB(label));
        }

        struct Indent {
            std::int16_t lc::ParaSpec::*field;
            int label;
        };
        // The list order is the order in the text. Without a base only measures other than zero
        // appear, and a negative one, such as a hanging first line, is passed on with its sign.
        for (const Indent& i : {Indent{&lc::ParaSpec::leftIndent, 6},
                                Indent{&lc::ParaSpec::rightIndent, 7},
                                Indent{&lc::ParaSpec::firstIndent, 8},
                                Indent{&lc::ParaSpec::spaceBefore, 9},
                                Indent{&lc::ParaSpec::spaceAfter, 10}}) {
            const std::int16_t value = p.*i.field;
            if (WordMixed(mp, i.field))
                m_text.Mixed(LabelA(i.label));
            else if (value != (bp ? bp->*i.field : 0))
                m_text.Part(LabelA(i.label), Measure(m_shell, value).c_str());
        }

        FlagBit(p.flags, bp ? bp->flags : 0, mp, mp ? mp->flags : 0, kParaFlagTableOfContents,
                LabelA(15));

        // Three single flags and three two-bit counts share this word. The mask value falls back
        // to 0 without a mask, which FlagBit and BitsMixed ignore because mp is then null.
        const std::uint16_t options = p.optionBits;
        const std::uint16_t baseOptions = bp ? bp->optionBits : 0;
        const std::uint16_t maskOptions = mp ? mp->optionBits : 0;
        FlagBit(options, baseOptions, mp, maskOptions, 0x0001, LabelA(18));
        FlagBit(options, baseOptions, mp, maskOptions, 0x0400, LabelA(20));
        FlagBit(options, baseOptions, mp, maskOptions, 0x0800, LabelA(21));
        struct Count {
            std::uint16_t bits;
            int shift;
            int label;
        };
        // The bits are cut out and shifted down to a count of 0 to 3: options 0x0020 with bits
        // 0x0030 and shift 4 gives 2, written as "label: 2". A count of 0 against a base that has
        // one is written as " - label".
        for (const Count& c : {Count{0x0006, 1, 19}, Count{0x0030, 4, 16}, Count{0x0180, 7, 17}}) {
            if (BitsMixed(mp, maskOptions, c.bits))
                m_text.Mixed(LabelA(c.label));
            else if ((options & c.bits) != (baseOptions & c.bits)) {
                const int count = (options & c.bits) >> c.shift;
                if (count == 0)
                    m_text.Flag(false, LabelA(c.label));
                else
                    m_text.Part(LabelA(c.label), std::to_string(count).c_str());
            }
        }

        SizeThreshold();

        // Only the desired value of each spacing is described. Without a base it is compared with
        // the publication default, so a style that keeps the default says nothing.
        Spacing(p.wordSpacing.desired, mp ? mp->wordSpacing.desired : 0,
                bp ? bp->wordSpacing.desired : m_pubPara.wordSpacing.desired, 25);
        Spacing(p.letterSpacing.desired, mp ? mp->letterSpacing.desired : 0,
                bp ? bp->letterSpacing.desired : m_pubPara.letterSpacing.desired, 24);
        Spacing(p.doubleByteSpacing.desired, mp ? mp->doubleByteSpacing.desired : 0,
                bp ? bp->doubleByteSpacing.desired : m_pubPara.doubleByteSpacing.desired, 29);

        BreakOptions();

        // Only the on bit of each rule is looked at, so a change to another rule setting alone
        // does not show in the text.
        FlagBit(p.ruleAbove.flags, bp ? bp->ruleAbove.flags : 0, mp,
                mp ? mp->ruleAbove.flags : 0, lc::kRuleOn, LabelA(22));
        FlagBit(p.ruleBelow.flags, bp ? bp->ruleBelow.flags : 0, mp,
                mp ? mp->ruleBelow.flags : 0, lc::kRuleOn, LabelA(23));

        FlagBit(p.flags, bp ? bp->flags : 0, mp, mp ? mp->flags : 0, kParaFlagHyphenate,
                LabelB(20));

        // Tabs are only reported as mixed or different, without their positions. With no base to
        // compare against, uniform tabs are not mentioned.
        if (m_mask && !lc::IsMaskFullyUniform(m_mask->tab))
            m_text.Mixed(LabelB(17));
        else if (m_base && !lc::SameSpecBody(m_t.tab, m_base->tab))
            m_text.Flag(true, LabelB(17));
    }

    // Pair kerning: the on bit with the size above which it applies.
    void SizeThreshold()
    {
        const lc::ParaSpec& p = P();
        const lc::ParaSpec* mp = MP();
        const lc::ParaSpec* bp = BP();
        const bool on = (p.flags & lc::kParaFlagSizeThreshold) != 0;
        // A mixed on bit ends the method at once, because a size says nothing when only part of
        // the text uses it.
        if (BitMixed(mp, mp ? mp->flags : 0, lc::kParaFlagSizeThreshold)) {
            m_text.Mixed(LabelB(18));
            return;
        }
        const bool sizeMixed = WordMixed(mp, &lc::ParaSpec::sizeThreshold);
        bool write = false;
        // With a base, the part is written when the on bit differs, or when both are on and the
        // size differs or is mixed. A base on at 120 and a style on at 90 writes the new size; two
        // that are off write nothing, whatever their sizes.
        if (bp) {
            const bool baseOn = (bp->flags & lc::kParaFlagSizeThreshold) != 0;
            write = on != baseOn || (on && (p.sizeThreshold != bp->sizeThreshold || sizeMixed));
        } else {
            // Without a base, only an on bit with a size other than the publication default is
            // worth a part.
            write = on && p.sizeThreshold != m_pubPara.sizeThreshold;
        }
        if (!write)
            return;
        // Turning the option off uses the flag label B 18, while a size or a mixed size uses label
        // A 11.
        if (!on)
            m_text.Flag(false, LabelB(18));
        else if (sizeMixed)
            m_text.Mixed(LabelA(11));
        else
            m_text.Part(LabelA(11),
                        Tenths(m_shell, static_cast<std::uint16_t>(p.sizeThreshold)).c_str());
    }

    void BreakOptions()
    {
        const lc::ParaSpec* mp = MP();
        const lc::ParaSpec* bp = BP();
        const std::uint16_t value = P().breakOptions;
        // The 0 used without a base also affects bit 0x40, whose meaning is inverted below: 0 then
        // counts as the option being on, so a clear bit says nothing and a set one gives " -
        // label". The mask is passed on without inversion because it tells agreement, not the
        // value.
        const std::uint16_t baseValue = bp ? bp->breakOptions : 0;
        const std::uint16_t maskValue = mp ? mp->breakOptions : 0;
        // Two bits hold a choice of three: 0x08 gives label 34, 0x10 label 35 and neither label
        // 36, with 0x08 tested first. Like the alignment, a uniform choice is written whenever
        // there is no base.
        constexpr std::uint16_t kChoice = 0x18;
        if (BitsMixed(mp, maskValue, kChoice))
            m_text.Mixed(LabelB(33));
        else if (!bp || (value & kChoice) != (baseValue & kChoice))
            m_text.Flag(true, LabelB((value & 0x08) ? 34 : (value & 0x10) ? 35 : 36));
        FlagBit(value, baseValue, mp, maskValue, 0x02, LabelB(37));
        FlagBit(value, baseValue, mp, maskValue, 0x04, LabelB(38));
        FlagBit(value, baseValue, mp, maskValue, 0x20, LabelB(39));
        FlagBit(value, baseValue, mp, maskValue, 0x01, LabelB(40));
        // Bit 0x40 switches the option off.
        FlagBit(value ^ 0x40u, baseValue ^ 0x40u, mp, maskValue, 0x40, LabelB(41));
    }

    // The shell, triple, mask and base are borrowed and not copied, so they have to outlive the
    // Builder.
    const ShellServices& m_shell;
    const lc::SpecTriple& m_t;
    const lc::SpecTriple* m_mask;
    const lc::SpecTriple* m_base;
    DescText m_text;
    lc::TypeSpec m_pubType{};
    lc::ParaSpec m_pubPara{};
};

}  // namespace

// Frees the tables first, because LoadTable overwrites its slots and a repeated load would
// otherwise leak the old strings. Label pointers handed out earlier are invalid after this call.
void LoadStyleDescLabels()
{
    FreeStyleDescLabels();
    LoadTable(g_labelsA, kStyleDescLabelsA);
    LoadTable(g_labelsB, kStyleDescLabelsB);
}

void FreeStyleDescLabels()
{
    FreeTable(g_labelsA);
    FreeTable(g_labelsB);
}

// The pointer belongs to the table and is good until the next load or free. It is never null.
const char* StyleDescLabelA(int n) { return LabelA(n); }
const char* StyleDescLabelB(int n) { return LabelB(n); }

// Only triple and out are required; mask, base, prefix and nextName may each be null. `out` needs
// room for kStyleDescMaxLength bytes and the NUL.
lc::ErrCode BuildStyleDescription(const lc::SpecTriple* triple, const lc::SpecTriple* mask,
                                  const lc::SpecTriple* base, const char* prefix,
                                  const char* nextName, char* out)
{
    if (!triple || !out)
        return lc::Fail(lc::kErrRefused);
    // Cleared before the services are fetched, so a failure there leaves an empty string and not
    // old contents.
    out[0] = '\0';
    const ShellServices* shell = nullptr;
    if (const lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    return Builder(*shell, *triple, mask, base, out).Run(prefix, nextName);
}

// The text is built in a temporary memory block, and the item is set only after the whole
// description succeeded, so on a failure this code leaves the item untouched. Failing to get or
// lock the block is answered with kErrRefused.
lc::ErrCode DescribeStyleToItem(DialogContext* dialog, int item, const lc::SpecTriple* triple,
                                const lc::SpecTriple* mask, const lc::SpecTriple* base,
                                const char* prefix, const char* nextName)
{
    HGLOBAL block = 0;
    if (VMNewHandle(kStyleDescBufferSize, &block) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    void* data = nullptr;
    if (VMLockHandle(block, &data) != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never locked");
        return lc::Fail(lc::kErrRefused);
    }
    char* text = static_cast<char*>(data);
    // `text` points into the locked block, so both building the description and handing it to the
    // dialog must come before the unlock.
    lc::ErrCode err = BuildStyleDescription(triple, mask, base, prefix, nextName, text);
    if (err == lc::kNoErr) {
        const ShellServices* shell = nullptr;
        err = GetServices(&shell);
        if (err == lc::kNoErr)
            shell->setDlgText(dialog, item, text);
    }
    // Reached on success and on failure alike, so the block is given back in both cases before the
    // error is returned.
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    lc::IgnoreCode(VMDisposeHandle(block), "done with the text");
    return err;
}

// Without a next style, nextMode picks which of two fixed strings is used; for a real key it has
// no effect. When no style has the key, the name stays empty and kErrStoreNoElement is returned.
lc::ErrCode GetNextStyleName(std::int32_t nextKey, bool nextMode, HSTORELIST styles, char* name,
                             std::size_t size)
{
    if (!name || size == 0)
        return lc::Fail(lc::kErrRefused);
    name[0] = '\0';
    if (nextKey == lc::kStyleKeyNone) {
        // A missing string leaves the name empty.
        const std::uint16_t id = nextMode ? kNextStyleNoneString : kNextStyleSameString;
        static_cast<void>(lc::GetResString(0, id, name, static_cast<std::int32_t>(size)));
        return lc::kNoErr;
    }
    // A key is not a list position, so the records are searched one by one for it.
    const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(styles));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = FSLockElement(styles, i, 0);
        // A null record is always answered as a failure: the list's own status when it holds an
        // error, else kErrBadHandle.
        if (!record) {
            const lc::ErrCode status = FSIterStatus(styles);
            return lc::Fail(status != lc::kNoErr ? status : lc::kErrBadHandle);
        }
        if (static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt)) != nextKey)
            continue;
        const char* stored = reinterpret_cast<const char*>(record + kStyleNameAt);
        // strnlen keeps the read inside the name field even when it is filled without a NUL.
        const auto length = static_cast<std::int32_t>(strnlen(stored, kStyleNameSize));
        std::int32_t n = length;
        // One byte is kept for the NUL. With size 8 a ten-byte name keeps at most 7 bytes, or 6
        // when the seventh is the first half of a two-byte character; with size 1 the name comes
        // out empty.
        if (static_cast<std::size_t>(n) > size - 1)
            n = lc::CharStartAt(lc::GetCurCodePage(), stored, length,
                                static_cast<std::int32_t>(size - 1));
        std::memcpy(name, stored, static_cast<std::size_t>(n));
        name[n] = '\0';
        lc::IgnoreCode(FSReleaseElement(styles), "the record read above");
        return lc::kNoErr;
    }
    lc::IgnoreCode(FSReleaseElement(styles), "nothing or the last record");
    return lc::Fail(kErrStoreNoElement);
}

// The working copy every print command and query of scripts and plug-ins goes through: the
// common opening (story editor, Print available, parameter block, target printer), the
// arguments read by their 1-based position, the four flag words of the print record worked on
// as values, and the commit that stores them only once every argument was valid.
//
//   PrintCmdSettings s;
//   if (lc::ErrCode err = s.Open(c, kOpenStory | kOpenPrint | kOpenBlock | kOpenEnsure, 2); err)
//       return err;                                   // nothing made, nothing stored
//   std::int16_t v = 0;
//   if (lc::ErrCode err = s.Short(1, &v); err) return err;
//   if (lc::ErrCode err = SetTriState(v, 1, kJobReverse, &s.words.job); err) return err;
//   return s.Commit(false);
#pragma once

#include "print/PrintOptions.h"
#include "print/PrintRecord.h"
#include "store/PageRecords.h"

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The parts of the opening a handler runs, in this order.
inline constexpr unsigned kOpenStory = 1;   // the story editor active: 7231
inline constexpr unsigned kOpenPrint = 2;   // the Print command unavailable (no publication): 7215
inline constexpr unsigned kOpenBlock = 4;   // no parameter block: 7222
inline constexpr unsigned kOpenEnsure = 8;  // EnsureCmdPrinter: 7212

// Bits of the print record's words that print/PrintRecord.h does not name, by the word.
inline constexpr std::uint16_t kJobOption40 = 0x0040;
inline constexpr std::uint16_t kJobOption800 = 0x0800;
inline constexpr std::uint16_t kOutputOption2 = 0x0002;
inline constexpr std::uint16_t kOutputOption4 = 0x0004;
inline constexpr std::uint16_t kOutputOption8 = 0x0008;
inline constexpr std::uint16_t kOutputOption80 = 0x0080;
inline constexpr std::uint16_t kOutputOption1000 = 0x1000;
inline constexpr std::uint16_t kFileOption08 = 0x0008;
inline constexpr std::uint16_t kFileOption80 = 0x0080;
inline constexpr std::uint16_t kFileOption400 = 0x0400;
inline constexpr std::uint16_t kFileOption800 = 0x0800;
inline constexpr std::uint16_t kFileScreenKindMask = 0xE000;
inline constexpr std::uint16_t kColorOption04 = 0x0004;
inline constexpr std::uint16_t kColorOption20 = 0x0020;
inline constexpr std::uint16_t kColorOption40 = 0x0040;
inline constexpr std::uint16_t kColorOption400 = 0x0400;
inline constexpr std::uint16_t kColorOption800 = 0x0800;
inline constexpr std::uint16_t kColorManaged = 0x8000;
// The byte at 520 of the record, in its reserved bytes from 516.
inline constexpr std::size_t kScalingByteAt = 520 - 516;

// The tri-state convention: 1 sets `mask` in *word, 0 clears it, -2 leaves it; any other value
// is argument `argument` out of range (7223) and *word stays.
[[nodiscard]] lc::ErrCode SetTriState(std::int16_t value, std::int16_t argument, std::uint16_t mask,
                                      std::uint16_t* word);
// As SetTriState with 1 clearing and 0 setting.
[[nodiscard]] lc::ErrCode SetInvertedTriState(std::int16_t value, std::int16_t argument,
                                              std::uint16_t mask, std::uint16_t* word);
// The bits `mask` of *word replaced by `bits`.
void SetBits(std::uint16_t mask, std::uint16_t bits, std::uint16_t* word);

class PrintCmdSettings {
public:
    struct Words {
        std::uint16_t job = 0;     // the flags word at 0
        std::uint16_t output = 0;  // the option word at 2
        std::uint16_t file = 0;    // the file word at 4
        std::uint16_t color = 0;   // the colour-flags word at 492
    };

    // The opening `parts`; with kOpenBlock the block must hold at least `arguments` values
    // (else 7207, as a block that does not fill the handler's arguments). The working copy
    // exists from the first part that needs none to fail.
    [[nodiscard]] lc::ErrCode Open(CMDCONTEXT* c, unsigned parts, std::int16_t arguments = 0);

    // Argument `argument` (from 1): a short, a long (its code when it cannot be read) or a
    // text (empty when there is none).
    [[nodiscard]] lc::ErrCode Short(std::int16_t argument, std::int16_t* out) const;
    [[nodiscard]] lc::ErrCode Long(std::int16_t argument, std::int32_t* out) const;
    [[nodiscard]] const char* Text(std::int16_t argument) const;
    [[nodiscard]] std::int16_t Count() const;
    // Short argument `argument` applied to *word by the tri-state convention.
    [[nodiscard]] lc::ErrCode Tri(std::int16_t argument, std::uint16_t mask, std::uint16_t* word) const;

    PrintOptions& Options() { return *m_options; }
    PRINTREC& Record() { return m_options->Record(); }
    // The target is a PostScript printer with its description loaded.
    [[nodiscard]] bool PostScriptTarget() const;
    // The description selected again without storing anything: 0, or 7212.
    [[nodiscard]] lc::ErrCode RefreshDescription();
    [[nodiscard]] std::int16_t FirstPage() const;
    [[nodiscard]] std::int16_t PageCount() const;
    [[nodiscard]] bool HasBookList() const;

    // The words written back into the record and the record stored (PrintOptions::Commit,
    // reconciled when asked and a description is loaded).
    [[nodiscard]] lc::ErrCode Commit(bool reconcile);

    Words words;

private:
    CMDCONTEXT* m_context = nullptr;
    std::optional<CurrentPubChange> m_pub;
    std::optional<PrintOptions> m_options;
};

// A reply of queries, answer by answer from slot 0; the first failing put is kept and every
// later put does nothing.
class PrintReply {
public:
    explicit PrintReply(CMDCONTEXT* c) : m_reply(c ? c->reply : nullptr) {}
    void Short(std::int32_t value);
    void Long(std::int32_t value);
    void Text(const char* text);
    // 7203 without a reply block, else the first put's code, else 0.
    [[nodiscard]] lc::ErrCode Result() const;

private:
    XLCData* m_reply;
    std::int16_t m_slot = 0;
    lc::ErrCode m_error = lc::kNoErr;
};

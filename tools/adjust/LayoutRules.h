// The rules of a layout adjustment and the interface they are consulted through.
//
// LayoutRulesIface is the one way the program (and, as program interface 105, a plug-in)
// talks to the rules: facts are asserted and read back by FactRecord (LayoutFacts.h), a
// single-valued relation such as "status" is read and set, and RunRules makes one complete
// consultation for one page or spread.
//
// The rules are ours and run in process (OwnLayoutRules): a fact base of the eight templates
// and the "status" relation, and rules written in C++ that fire one activation at a time until
// a rule posts a nonzero "status". What the rules do:
//   - an object keeps its place relative to the margins and columns it sat in: an edge inside
//     an old text column goes to the same fraction of the column of that number after the
//     change (when there is one), any other edge to the same fraction of the span it lay in
//     (page edge to margin, between the margins, margin to page edge; beyond the page it keeps
//     its distance from the edge);
//   - placed graphics keep their size unless the stretch-graphics preference is on (they keep
//     their place by their top-left corner);
//   - vertical ruler guides follow the columns the same way, horizontal ones the margins, when
//     the move-guides preference is on; otherwise guides stay where they are;
//   - when everything has been placed, "status" becomes 1.
//
// The compiled rules file "ALRULES.BIN" lies in the program's own folder (SetLayoutRulesFolder
// at start-up; never a folder a publication names). It says which rule set and version the
// program runs; a missing file is 6629, one that is not ours 6634.
//
//   OwnLayoutRules rules;
//   rules.SetCancelPoll([&] { return StepProgressRec(&progress, 0, 0, 0); });
//   lc::ErrCode err = rules.RunRules(spread, kLayoutRulesFile);   // alert 8041 on failure
//   rules.Close();
#pragma once

#include "platform/base/ErrCode.h"
#include "tools/adjust/LayoutFacts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kLayoutRulesFile = "ALRULES.BIN";

// Codes of the rules (texts in the resource library) and the alert that shows them.
inline constexpr lc::ErrCode kErrRulesFileMissing = 6629;
inline constexpr lc::ErrCode kErrRulesFacts = 6630;
inline constexpr lc::ErrCode kErrRulesNoStatus = 6631;
inline constexpr lc::ErrCode kErrRulesInit = 6632;
inline constexpr lc::ErrCode kErrRulesEngine = 6633;
inline constexpr lc::ErrCode kErrRulesRefused = 6634;
inline constexpr std::int16_t kAlertLayoutAdjust = 8041;

// The first line of a rules file this program runs.
inline constexpr const char* kLayoutRulesSignature = "LC65K LAYOUT RULES 1";
// How many rule firings one consultation may take; rules that have not posted "status" by then
// stop with kErrRulesNoStatus. The cancel of the progress indicator is polled every
// kLayoutRulesPollEvery firings.
inline constexpr std::int32_t kLayoutRulesFiringLimit = 200000;
inline constexpr std::int32_t kLayoutRulesPollEvery = 64;

class LayoutRulesIface {
public:
    virtual ~LayoutRulesIface() = default;
    // 0, or -1 when the rules could not be cleared.
    virtual int Close() = 0;
    // Loads the rules (once per object), writes the facts, runs until "status", reads the facts
    // back. Every failure is shown as alert 8041 with the code and answered.
    [[nodiscard]] virtual lc::ErrCode RunRules(SpreadFacts& facts, const char* rulesFile) = 0;
    virtual int GetRelationValue(const char* name, std::int32_t* value) = 0;
    virtual int SetRelationValue(const char* name, std::int32_t value) = 0;
    virtual int AssertFact(const FactRecord& record) = 0;
    virtual int ReadFact(FactRecord* record) = 0;
};

// The folder that holds the rules file: the program's own. Empty: no rules file is found.
void SetLayoutRulesFolder(const std::string& folder);
[[nodiscard]] const std::string& LayoutRulesFolder();

// One fact of the fact base: its template and its fields by name.
struct RuleFact {
    std::string templateName;
    std::vector<std::pair<std::string, std::int32_t>> fields;
    bool retracted = false;
    bool done = false;          // the rules' own mark: this fact has been placed
    [[nodiscard]] const std::int32_t* Field(const char* name) const;
    std::int32_t* Field(const char* name);
};

class OwnLayoutRules;
// One firing: true when a rule fired, false when none could (the run then ends).
using LayoutRuleSet = std::function<bool(OwnLayoutRules& base)>;

class OwnLayoutRules final : public LayoutRulesIface {
public:
    OwnLayoutRules();
    int Close() override;
    [[nodiscard]] lc::ErrCode RunRules(SpreadFacts& facts, const char* rulesFile) override;
    int GetRelationValue(const char* name, std::int32_t* value) override;
    int SetRelationValue(const char* name, std::int32_t value) override;
    int AssertFact(const FactRecord& record) override;
    int ReadFact(FactRecord* record) override;

    // Called every kLayoutRulesPollEvery firings; a nonzero code (6506: cancelled) ends the run
    // with it.
    void SetCancelPoll(std::function<lc::ErrCode()> poll) { m_poll = std::move(poll); }
    // The rules that fire (tests put their own in); the program's by default.
    void SetRuleSet(LayoutRuleSet rules) { m_rules = std::move(rules); }
    void SetFiringLimit(std::int32_t limit) { m_limit = limit; }

    // The fact base, for the rules.
    [[nodiscard]] std::vector<RuleFact>& Facts() { return m_facts; }
    [[nodiscard]] RuleFact* FirstFact(const char* templateName);
    [[nodiscard]] bool Loaded() const { return m_loaded; }
    [[nodiscard]] std::int32_t Firings() const { return m_firings; }

    // The whole run of RunRules without the alert: the code.
    [[nodiscard]] lc::ErrCode Consult(SpreadFacts& facts, const char* rulesFile);

private:
    [[nodiscard]] lc::ErrCode LoadRules(const char* rulesFile);
    [[nodiscard]] lc::ErrCode RunUntilStatus();

    std::vector<RuleFact> m_facts;
    std::vector<std::pair<std::string, std::int32_t>> m_relations;
    std::function<lc::ErrCode()> m_poll;
    LayoutRuleSet m_rules;
    std::int32_t m_limit = kLayoutRulesFiringLimit;
    std::int32_t m_firings = 0;
    bool m_loaded = false;
};

// The program's rules (the default rule set of OwnLayoutRules).
bool FireLayoutRule(OwnLayoutRules& base);

// ---- The mapping the rules use, for their tests ----------------------------------------------

// A span of one axis before and after the change: page start, margin start, margin end, page
// end. MapThroughSpans puts `v` at the same fraction of its span.
struct AxisSpans {
    std::int32_t edge[4];
};
[[nodiscard]] std::int32_t MapThroughSpans(std::int32_t v, const AxisSpans& before,
                                           const AxisSpans& after);

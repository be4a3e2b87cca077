#include "color/StylesPalette.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/Process.h"
#include "platform/win/Settings.h"
#include "store/NeutralServices.h"
#include "store/services/PaletteServices.h"
#include "text/NameList.h"

#include <cstring>

namespace {

StylesPaletteState g_state;
void (*g_listener)() = nullptr;
PaletteServices g_before{};

constexpr std::uint32_t kSectionString = 10103;
constexpr std::uint32_t kKeyString = 10044;
constexpr std::uint32_t kProgramString = 10950;
constexpr std::uint32_t kArgumentString = 10951;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kPathSize = 260;

void Changed()
{
    if (g_listener && g_state.redraw)
        g_listener();
}

bool InRange(std::int32_t row)
{
    return row >= 0 && row < static_cast<std::int32_t>(g_state.rows.size());
}

bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string ResText(std::uint32_t id, std::size_t size)
{
    std::vector<char> text(size + 1, '\0');
    if (lc::GetResString(0, id, text.data(), static_cast<int>(text.size())) <= 0)
        return {};
    return text.data();
}

void InsertRow(std::int16_t kind, std::int32_t row, const char* text)
{
    if (kind != kPaletteKindStyles) {
        g_before.insertPaletteRow(kind, row, text);
        return;
    }
    auto& rows = g_state.rows;
    const auto at = row < 0 || row > static_cast<std::int32_t>(rows.size())
                        ? rows.size()
                        : static_cast<std::size_t>(row);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), text ? text : "");
    if (g_state.selected >= static_cast<std::int32_t>(at))
        ++g_state.selected;
    Changed();
}

void DeleteRow(std::int16_t kind, std::int32_t row)
{
    if (kind != kPaletteKindStyles) {
        g_before.deletePaletteRow(kind, row);
        return;
    }
    if (!InRange(row))
        return;
    g_state.rows.erase(g_state.rows.begin() + row);
    if (g_state.selected == row)
        g_state.selected = -1;
    else if (g_state.selected > row)
        --g_state.selected;
    Changed();
}

void RenameRow(std::int16_t kind, std::int32_t row, const char* text)
{
    if (kind != kPaletteKindStyles) {
        g_before.renamePaletteRow(kind, row, text);
        return;
    }
    if (InRange(row))
        g_state.rows[static_cast<std::size_t>(row)] = text ? text : "";
    Changed();
}

void ClearRows(std::int16_t kind)
{
    if (kind != kPaletteKindStyles) {
        g_before.clearPaletteRows(kind);
        return;
    }
    g_state.rows.clear();
    g_state.selected = -1;
    Changed();
}

void SelectRow(std::int16_t kind, std::int32_t row)
{
    if (kind != kPaletteKindStyles) {
        g_before.selectPaletteRow(kind, row);
        return;
    }
    g_state.selected = InRange(row) ? row : -1;
    Changed();
}

std::int32_t RowSelection(std::int16_t kind)
{
    return kind == kPaletteKindStyles ? g_state.selected : g_before.getPaletteSelection(kind);
}

void SetRedraw(std::int16_t kind, bool on)
{
    if (kind != kPaletteKindStyles) {
        g_before.setPaletteRedraw(kind, on);
        return;
    }
    g_state.redraw = on;
    Changed();
}

}  // namespace

StylesPaletteState& StylesPalette() { return g_state; }

void SetStylesPaletteListener(void (*listener)()) { g_listener = listener; }

lc::ErrCode StartStyleToolIn(const std::string& folder, const std::string& program,
                             const std::string& argument)
{
    if (folder.empty() || folder[0] != '/' || !PlainFileName(program) ||
        !PlainFileName(argument))
        return lc::Fail(lc::kErrRefused);
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    if (!lc::StartDetachedProgram(base + program, {base + argument}))
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

lc::ErrCode StartStyleTool()
{
    const std::string section = ResText(kSectionString, kNameSize);
    const std::string key = ResText(kKeyString, kNameSize);
    if (section.empty() || key.empty())
        return lc::Fail(lc::kErrRefused);
    char folder[kPathSize] = {};
    if (GetProfileStringA(section.c_str(), key.c_str(), "", folder, sizeof folder) == 0)
        return lc::Fail(lc::kErrRefused);
    return StartStyleToolIn(folder, ResText(kProgramString, kPathSize),
                            ResText(kArgumentString, kPathSize));
}

lc::ErrCode RegisterStylesPalette()
{
    const PaletteServices* current = nullptr;
    PaletteServices table = GetServices(&current) == lc::kNoErr ? *current : NeutralPalettes();
    // Registered again (a second start-up in one process): the entries it replaced stay.
    if (table.insertPaletteRow != &InsertRow)
        g_before = table;
    table.insertPaletteRow = &InsertRow;
    table.deletePaletteRow = &DeleteRow;
    table.renamePaletteRow = &RenameRow;
    table.clearPaletteRows = &ClearRows;
    table.selectPaletteRow = &SelectRow;
    table.getPaletteSelection = &RowSelection;
    table.setPaletteRedraw = &SetRedraw;
    return RegisterServices(table);
}

/*
 * Tests the layer code against a real store: layer records, colours and brush, the stacking order
 * of objects, and the work done across pages and masters. The fixture builds a small publication,
 * installs it as the current one and registers service tables that note their calls in one shared
 * log. A test typically fills the page list from short tags, calls a layer function, then compares
 * the list, read back as text, and the log. Since the publication, the services, the layer cache
 * and the brush live outside the fixture, set-up and tear-down must both reset them, or one test
 * would see another's state.
 */
#include "store/Layers.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/StoreDescription.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include "platform/store/Store.h"
#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the layer code asked of the folders above it.
struct ServiceLog {
    std::vector<std::int32_t> deselected;
    std::vector<std::int32_t> invalidated;
    std::vector<std::int32_t> rowsChanged;
    std::vector<std::int32_t> rowsInserted;
    // Message numbers passed to the shell's error alert; a move that succeeds must leave this
    // empty.
    std::vector<std::int16_t> alerts;
    int handlesDrawn = 0;
    // The answer the recording tools give for the tool state. The test for nothing open sets it to
    // 1 before it calls the layer code; the other tests keep 6.
    std::int16_t toolState = 6;
};

// The callbacks below capture nothing, so they reach their log through this one static object. It
// outlives a test, which is why SetUp assigns a fresh ServiceLog before anything else.
ServiceLog& Log()
{
    static ServiceLog log;
    return log;
}

// Starts from the quiet table and replaces three entries. It returns the table by value, so a test
// can change further entries in its copy and register that, as the test over all pages does.
ToolsServices RecordingTools()
{
    ToolsServices t = servicetest::QuietTools();
    t.toolState = [] { return Log().toolState; };
    t.invalLayerSegs = [](HSTORELIST, std::int32_t key) { Log().invalidated.push_back(key); };
    t.drawSegHandles = [](const SEGMENT*, std::int16_t) { ++Log().handlesDrawn; };
    return t;
}

// A quiet table for every folder, with the tools, the selection, the layers palette and the
// alerts noting what they are asked.
void RegisterRecordingServices()
{
    // The quiet tables go in first and the recording ones after them: a later registration of the
    // same kind of table takes the place of the earlier one. In the reverse order the log would
    // stay empty.
    servicetest::RegisterQuietServices();
    EditServices edit = servicetest::QuietEdit();
    edit.deselectLayerObjects = [](std::int32_t key) { Log().deselected.push_back(key); };
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.layerRowChanged = [](std::int32_t index) { Log().rowsChanged.push_back(index); };
    palettes.layerRowInserted = [](std::int32_t index) { Log().rowsInserted.push_back(index); };
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlert = [](std::int16_t message) { Log().alerts.push_back(message); };
    ASSERT_EQ(RegisterServices(RecordingTools()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

// The colour a brush paints, read back from a small colour bitmap it filled.
COLORREF PaintedBy(HBRUSH brush)
{
    // The bitmap is made for the display DC, not for the memory DC: a new memory DC holds a
    // monochrome bitmap, and one compatible with it could not hold the brush's colour.
    const HDC display = CreateDCA(nullptr, "DISPLAY", nullptr, nullptr);
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(display, 2, 2);
    const HGDIOBJ original = SelectObject(dc, bitmap);
    // FillRect leaves out the right and bottom edges, so this covers pixels 0 and 1 both ways, and
    // the pixel read at (1, 1) lies inside.
    const RECT all{0, 0, 2, 2};
    FillRect(dc, &all, brush);
    const COLORREF color = GetPixel(dc, 1, 1);
    // The bitmap has to be out of the DC before it can be deleted, so the original goes back
    // first.
    SelectObject(dc, original);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(display);
    return color;
}

// One object of a fixture list: a tag (kept in the attribute word at byte 4) and its layer.
struct Obj {
    char tag;
    char layer;   // 'A' top, 'B', 'C' bottom; 'P' marks a proxy of layer A
    bool selected = false;
};

// A publication with three layers A (top), B, C (bottom), a page list and two page records,
// installed as the current publication.
class Layers : public testing::Test {
protected:
    // Builds in dependency order: services, store, publication, lists, then layers. The layer
    // functions find the store and the list ids through the current publication, so it must be
    // filled in before the first AddLayerRecord.
    void SetUp() override
    {
        Log() = ServiceLog{};
        RegisterRecordingServices();
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        // The result is kept and asserted only after FreeStoreDesc, because a failing ASSERT
        // returns at once and would skip the release.
        const lc::ErrCode created = FSCreateStore(&desc, &m_store);
        FreeStoreDesc(&desc);
        ASSERT_EQ(created, lc::kNoErr);

        {
            CurrentPubChange g;
            *g = DocumentState{};
            g->store = m_store;
            ASSERT_EQ(FSNewList(m_store, kLayerRecordType, &g->settings.layerListId), lc::kNoErr);
            ASSERT_EQ(FSNewList(m_store, kPageRecordType, &g->settings.pageListId), lc::kNoErr);
            ASSERT_EQ(FSNewList(m_store, kSegmentRecordType, &m_pageListId), lc::kNoErr);
            // The same open handle serves as m_page and as the publication's pageObjects.
            // Functions that take no list, such as SameLayer, therefore see the objects that Fill
            // adds; TearDown closes the handle once, through m_page.
            ASSERT_EQ(FSOpenList(m_store, m_pageListId, 1, &m_page), lc::kNoErr);
            g->pageObjects = m_page;
        }
        // Cached keys or a brush from an earlier test could otherwise answer for the new store.
        InvalidateLayerCache();
        DeleteLayerBrush();

        // The default layer keeps its fixed key 1; the others get keys from the store.
        LAYERREC a = MakeLayer("A");
        a.key = kDefaultLayerKey;
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_store, LayerListId(), 1, &layers), lc::kNoErr);
        // Inserted as raw bytes because AddLayerRecord would give the record a key of its own.
        // Index -2 appends, so the rows become A 0, B 1, C 2, top layer first.
        ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &a), lc::kNoErr);
        lc::IgnoreCode(FSCloseList(layers), "test");
        m_keys['A'] = kDefaultLayerKey;
        for (const char name : {'B', 'C'}) {
            LAYERREC rec = MakeLayer(std::string(1, name).c_str());
            ASSERT_EQ(AddLayerRecord(m_store, LayerListId(), -2, &rec, 0), lc::kNoErr);
            // AddLayerRecord writes the key it assigned back into the record, and this is where
            // the fixture learns it.
            m_keys[static_cast<unsigned char>(name)] = rec.key;
        }
        // Adding B and C told the palette about new rows. Clearing the log here lets a test
        // compare it with exactly the calls it caused.
        Log() = ServiceLog{};

        HSTORELIST pages = 0;
        ASSERT_EQ(FSOpenList(m_store, CurrentPub().settings.pageListId, 1, &pages), lc::kNoErr);
        // Two page records, so that marking pages and walking over all of them have more than one
        // to visit. Their object list ids are filled in only by the test that needs them.
        ASSERT_EQ(FSInsertElements(pages, -2, 2, 0, nullptr), lc::kNoErr);
        lc::IgnoreCode(FSCloseList(pages), "test");
    }

    // Runs even when SetUp stopped at a failed ASSERT, hence the checks for a zero handle. The
    // list is closed before its store, and the publication is emptied before the store it names
    // goes away.
    void TearDown() override
    {
        if (m_page)
            lc::IgnoreCode(FSCloseList(m_page), "teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        InvalidateLayerCache();
        DeleteLayerBrush();
        if (m_store)
            lc::IgnoreCode(FSCloseStore(m_store, 1), "teardown");
    }

    // The key stays zero until AddLayerRecord or the caller sets it. Copying at most size - 1
    // characters into the zeroed record keeps the name terminated.
    static LAYERREC MakeLayer(const char* name)
    {
        LAYERREC rec;
        std::memset(&rec, 0, sizeof rec);
        std::strncpy(rec.name, name, sizeof rec.name - 1);
        rec.flags = kLayerShown;
        return rec;
    }

    std::int16_t LayerListId() const { return CurrentPub().settings.layerListId; }
    // The cast keeps the index from going negative where char is signed. A letter that was never
    // registered gives 0.
    std::int32_t Key(char layer) const { return m_keys[static_cast<unsigned char>(layer)]; }

    // Maps a key back to its letter. An object still carrying the moving mark shows as '*' and an
    // unknown key as '?', so either one left behind by a move breaks the comparison with the
    // expected text.
    char LayerName(std::int32_t key) const
    {
        for (const char c : {'A', 'B', 'C'})
            if (Key(c) == key)
                return c;
        return key == kMovingLayerKey ? '*' : '?';
    }

    // Appends to whatever m_page holds and does not clear it first. It works on m_page rather than
    // a parameter, so a test fills another list by pointing m_page at it for a while.
    void Fill(const std::vector<Obj>& objects)
    {
        for (const Obj& o : objects) {
            SEGMENT seg;
            std::memset(&seg, 0, sizeof seg);
            SetSegKind(&seg, kSegKindBox);
            seg.attr4 = static_cast<std::uint16_t>(o.tag);
            // A proxy carries the key of layer A and differs from a plain object of A by the frame
            // flag set below. That lets a test put an object with A's key where it must not count
            // as one of A's.
            seg.layerKey = Key(o.layer == 'P' ? 'A' : o.layer);
            if (o.layer == 'P')
                seg.frameFlags = kFrameIsContent;
            if (o.selected)
                seg.flags = static_cast<std::uint16_t>(seg.flags | kSegSelected);
            seg.contentKey = -1;
            seg.frameKey = -1;
            ASSERT_EQ(FSInsertBytes(m_page, -2, 1, 0, &seg), lc::kNoErr);
        }
    }

    // The list as "tag layer" pairs, bottom of the stacking order first: "aC bB".
    std::string Contents()
    {
        std::string out;
        const std::uint32_t n = FSGetListElementCount(m_page);
        for (std::uint32_t i = 0; i < n; ++i) {
            SEGMENT seg;
            EXPECT_EQ(FSReadBytes(m_page, static_cast<std::int32_t>(i), 1, &seg), lc::kNoErr);
            if (!out.empty())
                out += ' ';
            out += static_cast<char>(seg.attr4);
            out += LayerName(seg.layerKey);
        }
        return out;
    }

    HSTORE m_store = 0;
    std::int16_t m_pageListId = -1;
    HSTORELIST m_page = 0;
    // Layer keys indexed by the layer's letter; only 'A', 'B' and 'C' are filled in.
    std::int32_t m_keys[256] = {};
};

// Pins the stored layout: 32 bytes of name, flags at 32, colour index at 34, three 16-bit colour
// parts from 36, key at 42. The key does not start on a multiple of four, so padding added to the
// struct would move it and fail here.
TEST(LayerRecord, FieldsSitAtTheirBytes)
{
    LAYERREC rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.name, "Text");
    rec.flags = kLayerShown | kLayerLocked;
    rec.colorIndex = 27;
    rec.rgb[0] = 0x0102;
    rec.rgb[2] = 0x00FF;
    // Four different bytes show the order: the low byte 0x0D comes first, at 42, and the high byte
    // 0x0A last, at 45.
    rec.key = 0x0A0B0C0D;
    std::uint8_t bytes[46];
    std::memcpy(bytes, &rec, sizeof bytes);
    EXPECT_EQ(bytes[0], 'T');
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[32], 0x03);   // shown | locked
    EXPECT_EQ(bytes[34], 27);
    EXPECT_EQ(bytes[36], 0x02);   // red, low byte first
    EXPECT_EQ(bytes[37], 0x01);
    EXPECT_EQ(bytes[40], 0xFF);   // blue
    EXPECT_EQ(bytes[42], 0x0D);   // key
    EXPECT_EQ(bytes[45], 0x0A);
}

// Checks the fixed colours both as parts and as a COLORREF, which has red in the low byte: {166,
// 202, 240} is A6, CA, F0 in hex and so gives 0xF0CAA6. Indexes outside the table, -1 and 28, give
// black.
TEST(LayerColors, TableAndColorRefs)
{
    struct Case {
        std::int16_t index;
        LayerRGB rgb;
        std::uint32_t ref;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, 0x000000},       {1, {255, 0, 0}, 0x0000FF},
        {8, {166, 202, 240}, 0xF0CAA6}, {9, {255, 129, 45}, 0x2D81FF},
        {26, {192, 192, 192}, 0xC0C0C0}, {28, {0, 0, 0}, 0},
        {-1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts as 1, 1, 1 so that a call which left the output alone could not pass for black.
        LayerRGB rgb{1, 1, 1};
        GetLayerColor(c.index, &rgb);
        EXPECT_EQ(rgb.red, c.rgb.red);
        EXPECT_EQ(rgb.green, c.rgb.green);
        EXPECT_EQ(rgb.blue, c.rgb.blue);
        EXPECT_EQ(GetLayerColorRef(c.index), c.ref);
    }
    // The custom index takes its colour from the last SetPopupColor: 10, 20, 30 is 0A, 14, 1E in
    // hex, and with blue on top that is 0x1E140A.
    SetPopupColor(LayerRGB{10, 20, 30});
    EXPECT_EQ(GetLayerColorRef(kLayerCustomColor), 0x1E140Au);
}

TEST_F(Layers, LookupsByKeyIndexAndName)
{
    std::int32_t index = -1;
    ASSERT_EQ(FindLayerIndex(m_store, LayerListId(), Key('C'), &index), lc::kNoErr);
    EXPECT_EQ(index, 2);
    std::int32_t key = 0;
    ASSERT_EQ(GetLayerKeyAtIndex(m_store, LayerListId(), 1, &key), lc::kNoErr);
    EXPECT_EQ(key, Key('B'));
    ASSERT_EQ(FindLayerKeyByName(m_store, LayerListId(), "C", &key), lc::kNoErr);
    EXPECT_EQ(key, Key('C'));

    // A value no lookup would return here. It must survive the refused calls below, which shows
    // that a failed search leaves the caller's index alone.
    index = 77;
    EXPECT_EQ(FindLayerIndex(m_store, LayerListId(), 424242, &index), lc::kErrRefused);
    // Names are compared with case, so "c" does not find layer C.
    EXPECT_EQ(FindLayerIndexByName(m_store, LayerListId(), "c", &index), lc::kErrRefused);
    // With three layers the last valid index is 2; one past it is refused.
    EXPECT_EQ(GetLayerKeyAtIndex(m_store, LayerListId(), 3, &key), lc::kErrRefused);
    EXPECT_EQ(index, 77);
    EXPECT_EQ(CountLayers(), 3);
}

TEST_F(Layers, AddingCountsTellsThePaletteAndMayMakeCurrent)
{
    EXPECT_EQ(CountLayers(), 3);
    LAYERREC rec = MakeLayer("New");
    // 26 is the last colour of the cycle. TakeNextLayerColor gives it to the record, index and
    // parts, and moves the setting on: (26 + 1) % 27 = 0.
    CurrentPubChange()->settings.nextLayerColor = 26;
    TakeNextLayerColor(&rec);
    EXPECT_EQ(V(rec.colorIndex), 26);
    EXPECT_EQ(V(rec.rgb[0]), 192);
    EXPECT_EQ(V(CurrentPub().settings.nextLayerColor), 0);   // wraps modulo 27

    // Index 0 puts the layer on top, and the last argument 1 makes it the current layer. The
    // palette hears of one new row, at that index.
    ASSERT_EQ(AddLayerRecord(m_store, LayerListId(), 0, &rec, 1), lc::kNoErr);
    EXPECT_EQ(CountLayers(), 4);
    EXPECT_EQ(GetCurLayer(), V(rec.key));
    EXPECT_EQ(Log().rowsInserted, std::vector<std::int32_t>{0});
    LAYERREC back;
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 0, &back), lc::kNoErr);
    EXPECT_EQ(V(back.key), V(rec.key));
    EXPECT_STREQ(back.name, "New");
}

// The refusal must come without a side effect: the count of 2 after the second call shows that
// only B went, and B's key then finds nothing.
TEST_F(Layers, TheDefaultLayerCannotBeDeleted)
{
    EXPECT_EQ(DeleteLayerRecord(m_store, LayerListId(), 0), lc::kErrRefused);
    ASSERT_EQ(DeleteLayerRecord(m_store, LayerListId(), 1), lc::kNoErr);
    EXPECT_EQ(CountLayers(), 2);
    std::int32_t index = -1;
    EXPECT_EQ(FindLayerIndex(m_store, LayerListId(), Key('B'), &index), lc::kErrRefused);
}

// A layer is editable when it is shown and not locked. Locking and hiding both deselect the
// layer's objects, since they can no longer be worked on, but only a change of visibility asks for
// a redraw.
TEST_F(Layers, ShownAndLockedStates)
{
    const std::int32_t b = Key('B');
    EXPECT_EQ(IsLayerShown(b), 1);
    EXPECT_EQ(IsLayerLocked(b), 0);
    EXPECT_EQ(IsLayerEditable(b), 1);

    ASSERT_EQ(SetLayerLocked(b, 1), lc::kNoErr);
    EXPECT_EQ(IsLayerLocked(b), 1);
    EXPECT_EQ(IsLayerEditable(b), 0);
    EXPECT_EQ(Log().deselected, std::vector<std::int32_t>{b});
    EXPECT_TRUE(Log().invalidated.empty());   // locking does not change what is drawn

    ASSERT_EQ(SetLayerShown(b, 0), lc::kNoErr);
    EXPECT_EQ(IsLayerShown(b), 0);
    EXPECT_EQ(Log().deselected, (std::vector<std::int32_t>{b, b}));
    EXPECT_EQ(Log().invalidated, std::vector<std::int32_t>{b});   // page list (no master open)
    // B sits at row 1, and the palette is told once for the lock and once for the hide.
    EXPECT_EQ(Log().rowsChanged, (std::vector<std::int32_t>{1, 1}));

    // Unchanged bits write nothing.
    ASSERT_EQ(SetLayerShown(b, 0), lc::kNoErr);
    EXPECT_EQ(Log().rowsChanged.size(), 2u);

    ASSERT_EQ(SetLayerShown(b, 1), lc::kNoErr);
    ASSERT_EQ(SetLayerLocked(b, 0), lc::kNoErr);
    EXPECT_EQ(IsLayerEditable(b), 1);
    EXPECT_EQ(Log().deselected.size(), 2u);   // showing and unlocking deselect nothing

    // A layer that cannot be read counts as shown, locked and editable.
    EXPECT_EQ(IsLayerShown(5555), 1);
    EXPECT_EQ(IsLayerLocked(5555), 1);
    EXPECT_EQ(IsLayerEditable(5555), 1);
    // The getters fall back to defaults for an unknown key, but the setter reports the failure.
    EXPECT_EQ(SetLayerShown(5555, 0), lc::kErrRefused);
}

// The state 1 set here makes the layer code skip the deselection and the redraw. The record itself
// must change all the same.
TEST_F(Layers, WithNothingOpenRecordsChangeWithoutRedraw)
{
    Log().toolState = 1;
    ASSERT_EQ(SetLayerShown(Key('C'), 0), lc::kNoErr);
    EXPECT_EQ(IsLayerShown(Key('C')), 0);
    EXPECT_TRUE(Log().deselected.empty());
    EXPECT_TRUE(Log().invalidated.empty());
}

// GetLayerBrushColor takes a layer key, readies the brush for that layer and returns its colour
// index; GetLayerBrush then hands out the brush last readied. The order matters: asking for the
// brush first would give the previous layer's.
TEST_F(Layers, BrushIsRebuiltOnlyForANewColour)
{
    LAYERREC rec;
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 1, &rec), lc::kNoErr);
    rec.colorIndex = 1;
    rec.rgb[0] = 255;
    ASSERT_EQ(WriteLayerRecord(m_store, LayerListId(), 1, rec), lc::kNoErr);
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 2, &rec), lc::kNoErr);
    // Index and parts differ in role: B has index 1 and C index 27, yet both hold 255, 0, 0. The
    // brush depends on the parts, so C can reuse B's.
    rec.colorIndex = 27;
    rec.rgb[0] = 255;   // a custom colour equal to red
    ASSERT_EQ(WriteLayerRecord(m_store, LayerListId(), 2, rec), lc::kNoErr);

    EXPECT_EQ(GetLayerBrushColor(Key('B')), 1);
    const HBRUSH red = GetLayerBrush();
    EXPECT_EQ(GetObjectType(red), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(PaintedBy(red), 0x000000FFu);
    EXPECT_EQ(GetLayerBrushColor(Key('B')), 1);
    EXPECT_EQ(GetLayerBrushColor(Key('C')), 27);
    EXPECT_EQ(GetLayerBrush(), red);   // same six colour bytes: the brush is kept
    LayerRGB rgb;
    GetLayerBrushRGB(&rgb);
    EXPECT_EQ(rgb.red, 255);

    // A colour change clears the cached key: the next request reads the record again, and
    // the brush of the old colour is deleted.
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 2, &rec), lc::kNoErr);
    rec.rgb[2] = 255;
    ASSERT_EQ(WriteLayerRecord(m_store, LayerListId(), 2, rec), lc::kNoErr);
    EXPECT_EQ(GetLayerBrushColor(Key('C')), 27);
    // GetObjectType gives 0 for a handle that no longer names an object, which shows that the old
    // brush was deleted and not merely replaced. The new parts 255, 0, 255 read back as
    // 0x00FF00FF.
    EXPECT_NE(GetLayerBrush(), red);
    EXPECT_EQ(GetObjectType(red), 0u);
    EXPECT_EQ(PaintedBy(GetLayerBrush()), 0x00FF00FFu);
    EXPECT_EQ(GetLayerBrushColor(424242), -1);
    DeleteLayerBrush();
    EXPECT_EQ(GetLayerBrush(), 0u);
}

// The objects are listed bottom first, as in the page list; index is the expected answer and what
// names the case in a failure.
struct InsertCase {
    std::vector<Obj> objects;
    char layer;
    std::int32_t index;
    const char* what;
};

// A new object goes right after the first run of its layer. If the layer has no objects, it goes
// before the first object of a higher layer, or at the end when there is none. In C C B B A the
// run of B covers 2 and 3, so the answer is 4; in C C A, B has no run and A at 2 is higher, so the
// answer is 2.
TEST_F(Layers, InsertionIndexByLayer)
{
    const InsertCase cases[] = {
        {{}, 'B', 0, "an empty list"},
        {{{'a', 'C'}, {'b', 'C'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}}, 'C', 2, "after the run"},
        {{{'a', 'C'}, {'b', 'C'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}}, 'B', 4, "middle run"},
        {{{'a', 'C'}, {'b', 'C'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}}, 'A', 5, "top run, at end"},
        {{{'a', 'C'}, {'b', 'C'}, {'e', 'A'}}, 'B', 2, "no objects: below the higher layer"},
        {{{'a', 'B'}, {'e', 'A'}}, 'C', 0, "no objects: below everything"},
        {{{'a', 'C'}, {'b', 'B'}}, 'A', 2, "no objects and none higher: the end"},
        {{{'a', 'C'}, {'p', 'P'}, {'b', 'A'}}, 'C', 1, "proxies do not end a run"},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fill appends, so the objects of the previous case are taken out first. An empty list is
        // skipped.
        if (const std::uint32_t n = FSGetListElementCount(m_page); n != 0) {
            ASSERT_EQ(FSChangeElements(m_page, 1, 0, n, 0, 0), lc::kNoErr);
        }
        Fill(c.objects);
        EXPECT_EQ(LayerInsertIndex(m_page, Key(c.layer)), c.index);
    }
    // An unknown layer and a null list both give -1, which cannot be mistaken for a position.
    EXPECT_EQ(LayerInsertIndex(m_page, 424242), -1);
    EXPECT_EQ(LayerInsertIndex(0, Key('A')), -1);
}

// The answer kept from one ask to the next is the one a fresh walk gives, whatever changed in
// between: records written through pointers and marked, objects inserted and deleted, the
// layer order, and an insert told to the kept answer.
TEST_F(Layers, TheKeptInsertionIndexFollowsEveryChange)
{
    // Builds one box of the given layer for the steps that insert directly into the list.
    auto segmentOf = [&](char layer) {
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        seg.layerKey = Key(layer);
        seg.contentKey = -1;
        seg.frameKey = -1;
        return seg;
    };
    struct Step {
        const char* what;
        char layer;
        std::function<void()> change;
        std::int32_t index;   // the answer after the change
    };
    // The steps build on each other, so their order and the fixed positions in them belong
    // together. The list starts as C C B B A; after the fourth step it is C C C B B B B, which
    // gives 7. A step added or moved shifts the expected numbers of those behind it.
    const std::vector<Step> steps = {
        {"nothing changed", 'B', [] {}, 4},
        {"a layer written through a pointer, marked", 'B',
         [&] {
             SEGMENT* seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_page, 4, 0));
             ASSERT_NE(seg, nullptr);
             seg->layerKey = Key('B');
             // The layer was changed through a bare pointer, so this mark is what tells the store
             // that the list is different. Without it the kept answer would have no sign that it
             // is out of date.
             ASSERT_EQ(MarkListDirty(m_page), lc::kNoErr);
         },
         5},
        {"an object of the layer inserted at its place", 'B',
         [&] {
             const SEGMENT seg = segmentOf('B');
             ASSERT_EQ(FSInsertBytes(m_page, 5, 1, 0, &seg), lc::kNoErr);
         },
         6},
        {"an object of another layer inserted before the run", 'B',
         [&] {
             const SEGMENT seg = segmentOf('C');
             ASSERT_EQ(FSInsertBytes(m_page, 0, 1, 0, &seg), lc::kNoErr);
         },
         7},
        {"an insert told to the kept answer", 'B',
         [&] {
             // The stamp has to be read before the insert. NoteLayerInsert can then tell whether
             // the kept answer was still up to date at that moment and may be carried forward.
             const std::uint64_t before = FSListStamp(m_page);
             const SEGMENT seg = segmentOf('B');
             ASSERT_EQ(FSInsertBytes(m_page, 7, 1, 0, &seg), lc::kNoErr);
             NoteLayerInsert(m_page, 7, seg, before);
         },
         8},
        {"an insert told after a change the kept answer did not see", 'B',
         [&] {
             SEGMENT* seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_page, 4, 0));
             ASSERT_NE(seg, nullptr);
             seg->layerKey = Key('C');   // the first run of B is now one object
             ASSERT_EQ(MarkListDirty(m_page), lc::kNoErr);
             // This stamp is taken after the mark, so the kept answer is older than it and must
             // not just be moved on from 8 to 9. The list is C C C B C B B B B, where the first
             // run of B ends at 3, so the right answer is 4.
             const std::uint64_t before = FSListStamp(m_page);
             const SEGMENT b = segmentOf('B');
             ASSERT_EQ(FSInsertBytes(m_page, 8, 1, 0, &b), lc::kNoErr);
             NoteLayerInsert(m_page, 8, b, before);
         },
         4},
        {"an insert of another layer told", 'B',
         [&] {
             const std::uint64_t before = FSListStamp(m_page);
             const SEGMENT seg = segmentOf('A');
             // The object of A lands exactly where the run of B ends. It does not lengthen that
             // run, so the answer for B stays 4.
             ASSERT_EQ(FSInsertBytes(m_page, 4, 1, 0, &seg), lc::kNoErr);
             NoteLayerInsert(m_page, 4, seg, before);
         },
         4},
        {"a layer without objects, by the layer order", 'C', [&] {}, 0},
        {"the layer order turned", 'C',
         [&] { ASSERT_EQ(MoveLayerRecord(m_store, LayerListId(), 2, 0), lc::kNoErr); }, 6},
    };
    Fill({{'a', 'C'}, {'b', 'C'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}});
    // The C objects go, so that C is a layer without objects for the last two steps.
    bool removedC = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.layer == 'C' && !removedC) {
            // Goes from the end to the start, because a deletion moves the later elements down by
            // one and a forward walk would skip the neighbour.
            for (std::uint32_t i = FSGetListElementCount(m_page); i-- > 0;) {
                SEGMENT seg;
                ASSERT_EQ(FSReadBytes(m_page, static_cast<std::int32_t>(i), 1, &seg), lc::kNoErr);
                if (seg.layerKey == Key('C')) {
                    ASSERT_EQ(FSChangeElements(m_page, 1, static_cast<std::int32_t>(i), 1, 0, 0),
                              lc::kNoErr);
                }
            }
            removedC = true;
        }
        // Asking before the change makes sure there is a kept answer that the change can make
        // stale.
        static_cast<void>(LayerInsertIndex(m_page, Key(step.layer)));   // kept
        step.change();
        const std::int32_t kept = LayerInsertIndex(m_page, Key(step.layer));
        // With the cache dropped, the next call has to walk the list. The kept answer is compared
        // with that walk first and then with the number worked out by hand, so a fault shared by
        // both ways would still show.
        InvalidateLayerCache();
        EXPECT_EQ(kept, LayerInsertIndex(m_page, Key(step.layer)));
        EXPECT_EQ(kept, step.index) << Contents();
    }
}

// Filling a page object by object, layers interleaved, proxies among them, some objects put
// where no layer would put them (inside another layer's run, which splits it), some told and
// some not, one layer long without objects: after every insert each layer's kept answer is
// the one a fresh walk gives.
TEST_F(Layers, TheKeptInsertionIndexFollowsInsertsOfEveryLayer)
{
    // A fixed seed and a generator written out here give the same 300 inserts in every run, so a
    // failing round can be repeated by its number.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after very few
        // steps.
        return (state >> 16) % n;
    };
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        // C, the bottom layer, has no objects for a while: its answer comes from the order.
        static const char kLayers[] = {'A', 'B', 'P', 'C'};
        // Rounds 0 to 149 draw from the first three entries, A, B and P; from round 150 on C can
        // be drawn too.
        const char layer = kLayers[next(i < 150 ? 3 : 4)];
        SEGMENT seg;
        std::memset(&seg, 0, sizeof seg);
        SetSegKind(&seg, kSegKindBox);
        seg.attr4 = static_cast<std::uint16_t>('a' + i % 26);
        seg.layerKey = Key(layer == 'P' ? 'A' : layer);
        if (layer == 'P')
            seg.frameFlags = kFrameIsContent;
        seg.contentKey = -1;
        seg.frameKey = -1;
        const std::int32_t count = static_cast<std::int32_t>(FSGetListElementCount(m_page));
        std::int32_t at = LayerInsertIndex(m_page, seg.layerKey);
        ASSERT_NE(at, -1);
        // -2 is the store's append index. It is turned into the real position, since
        // NoteLayerInsert below is given the place where the object went.
        if (at == -2)
            at = count;
        // About one insert in eight goes to a random place from 0 to count, both ends included,
        // which splits runs.
        if (next(8) == 0)
            at = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(count) + 1));
        const std::uint64_t before = FSListStamp(m_page);
        ASSERT_EQ(FSInsertBytes(m_page, at, 1, 0, &seg), lc::kNoErr);
        // About one insert in three is told. The others leave it to the list's stamp to show that
        // the kept answers are old.
        if (next(3) == 0)
            NoteLayerInsert(m_page, at, seg, before);
        // All three answers are collected before the cache is dropped; dropping it between them
        // would make the later ones fresh walks as well.
        std::int32_t kept[3] = {};
        for (int l = 0; l < 3; ++l)
            kept[l] = LayerInsertIndex(m_page, Key(static_cast<char>('A' + l)));
        InvalidateLayerCache();
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(kept[l], LayerInsertIndex(m_page, Key(static_cast<char>('A' + l))))
                << static_cast<char>('A' + l) << " in " << Contents();
        // The next round starts from kept runs again.
        static_cast<void>(LayerInsertIndex(m_page, Key('A')));
    }
}

// SameLayer takes two indexes into the current publication's page list: 1 and 3 are b and d, both
// of B, while 0 is of C. An index past the end matches nothing.
TEST_F(Layers, FirstIndexAndSameLayer)
{
    Fill({{'a', 'C'}, {'b', 'B'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}});
    EXPECT_EQ(LayerFirstIndex(m_page, Key('B')), 1);
    EXPECT_EQ(LayerFirstIndex(m_page, Key('C')), 0);
    EXPECT_EQ(LayerFirstIndex(m_page, Key('A')), 4);
    EXPECT_TRUE(SameLayer(1, 3));
    EXPECT_FALSE(SameLayer(0, 1));
    EXPECT_FALSE(SameLayer(0, 99));
}

// A source of -1 stands for any layer, and the last argument 1 limits the move to selected
// objects. b and d come from different layers and land after e, the end of A's run, with b still
// below d.
TEST_F(Layers, MovingSelectedObjectsKeepsTheirOrder)
{
    Fill({{'a', 'C'}, {'b', 'C', true}, {'c', 'B'}, {'d', 'B', true}, {'e', 'A'}});
    ASSERT_EQ(MoveObjectsToLayer(m_page, -1, Key('A'), 1), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC cB eA bA dA");
}

// With 0 as the last argument the selection does not matter. e and f go right after a, the end of
// C's run, and not to the bottom of the list.
TEST_F(Layers, MovingALayerDownToAnotherKeepsItsOrder)
{
    Fill({{'a', 'C'}, {'c', 'B'}, {'d', 'B'}, {'e', 'A'}, {'f', 'A'}});
    ASSERT_EQ(MoveObjectsToLayer(m_page, Key('A'), Key('C'), 0), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC eC fC cB dB");
}

TEST_F(Layers, SelectedOnlyWalkStopsAfterItsRun)
{
    // Selected b, c of B, then a selected object of another layer ends the run: f stays.
    Fill({{'b', 'B', true}, {'c', 'B', true}, {'e', 'A', true}, {'f', 'B', true}});
    // SetSegLayer only rewrites layer keys; b and c become C where they stand, and nothing is
    // moved.
    ASSERT_EQ(SetSegLayer(m_page, Key('B'), Key('C'), 0, 1, 0), lc::kNoErr);
    EXPECT_EQ(Contents(), "bC cC eA fB");
    // The search follows the list and not the layer order: from the start it finds C, after C it
    // finds A, and after B, whose f is the last object, it finds nothing. By layer order, B would
    // have come after C.
    EXPECT_EQ(NextSelectedLayer(m_page, -1), Key('C'));
    EXPECT_EQ(NextSelectedLayer(m_page, Key('C')), Key('A'));
    EXPECT_EQ(NextSelectedLayer(m_page, Key('B')), -1);
}

// The list is opened a second time without write access and the move is tried through that handle.
// The contents are then read through m_page and must show the old layers and order, with no moving
// mark left on an object.
TEST_F(Layers, FailedMoveChangesNothing)
{
    Fill({{'a', 'C'}, {'b', 'B'}, {'e', 'A'}});
    HSTORELIST readOnly = 0;
    ASSERT_EQ(FSOpenList(m_store, m_pageListId, 0, &readOnly), lc::kNoErr);
    EXPECT_EQ(MoveObjectsToLayer(readOnly, -1, Key('A'), 0), kErrStoreReadOnly);
    lc::IgnoreCode(FSCloseList(readOnly), "test");
    EXPECT_EQ(Contents(), "aC bB eA");
}

// The objects keep their layer and change only their place in the list. The third argument is the
// layer to go above, and -1 means the bottom. Each move asks for one redraw of the layer that
// moved.
TEST_F(Layers, LayerObjectsMoveAboveAnotherLayer)
{
    Fill({{'a', 'C'}, {'b', 'C'}, {'c', 'B'}, {'e', 'A'}});
    ASSERT_EQ(MoveLayerObjects(m_page, Key('C'), Key('B'), 0), lc::kNoErr);
    EXPECT_EQ(Contents(), "cB aC bC eA");
    ASSERT_EQ(MoveLayerObjects(m_page, Key('A'), -1, 0), lc::kNoErr);
    EXPECT_EQ(Contents(), "eA cB aC bC");
    EXPECT_EQ(Log().invalidated, (std::vector<std::int32_t>{Key('C'), Key('A')}));
    EXPECT_TRUE(Log().alerts.empty());
}

// The sort is stable: within a layer the objects keep their order, so a stays below c and b below
// e. The layer list runs top first and the object list bottom first, so the objects of the last
// record come first.
TEST_F(Layers, ReorderFollowsTheLayerOrder)
{
    Fill({{'a', 'C'}, {'b', 'B'}, {'c', 'C'}, {'d', 'A'}, {'e', 'B'}, {'f', 'A'}});
    ASSERT_EQ(ReorderObjectsByLayer(m_page), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC cC bB eB dA fA");
    // Already sorted: unchanged.
    ASSERT_EQ(ReorderObjectsByLayer(m_page), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC cC bB eB dA fA");

    // C becomes the top layer (order C, A, B): B is now the bottom.
    ASSERT_EQ(MoveLayerRecord(m_store, LayerListId(), 2, 0), lc::kNoErr);
    std::int32_t key = 0;
    ASSERT_EQ(GetLayerKeyAtIndex(m_store, LayerListId(), 0, &key), lc::kNoErr);
    EXPECT_EQ(key, Key('C'));
    ASSERT_EQ(ReorderObjectsByLayer(m_page), lc::kNoErr);
    EXPECT_EQ(Contents(), "bB eB dA fA aC cC");

    // And back down again: moving a record towards the end.
    ASSERT_EQ(MoveLayerRecord(m_store, LayerListId(), 0, 2), lc::kNoErr);
    ASSERT_EQ(GetLayerKeyAtIndex(m_store, LayerListId(), 2, &key), lc::kNoErr);
    EXPECT_EQ(key, Key('C'));
    EXPECT_EQ(MoveLayerRecord(m_store, LayerListId(), 0, 3), lc::kErrRefused);
}

// Marking only sets a flag in the page records; the objects move when RestackPageIfMarked is given
// flags with that bit. It clears the bit in the caller's word, so the page is not sorted again on
// the next entry.
TEST_F(Layers, PagesAreRestackedWhenEntered)
{
    Fill({{'e', 'A'}, {'a', 'C'}});
    ASSERT_EQ(MarkPagesForRestack(), lc::kNoErr);
    HSTORELIST pages = 0;
    ASSERT_EQ(FSOpenList(m_store, CurrentPub().settings.pageListId, 0, &pages),
              lc::kNoErr);
    PageRecord record;
    ASSERT_EQ(FSReadBytes(pages, 1, 1, &record), lc::kNoErr);
    lc::IgnoreCode(FSCloseList(pages), "test");
    EXPECT_NE(record.flags & kPageResortByLayer, 0);

    // Not before the page is entered: an unmarked page keeps its order.
    std::uint16_t unmarked = 0;
    ASSERT_EQ(RestackPageIfMarked(m_page, &unmarked, false), lc::kNoErr);
    EXPECT_EQ(Contents(), "eA aC");
    std::uint16_t flags = record.flags;
    ASSERT_EQ(RestackPageIfMarked(m_page, &flags, false), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC eA");
    EXPECT_EQ(flags & kPageResortByLayer, 0);
}

TEST_F(Layers, RemovingALayerDeletesOrMovesItsObjects)
{
    Fill({{'a', 'C'}, {'b', 'B'}, {'c', 'B'}, {'e', 'A'}});
    // With a target layer the objects move: b and c join e in A, in their old order. With -1, as
    // below, they are deleted, and by then that takes e, b and c together.
    ASSERT_EQ(RemoveLayerObjects(m_page, Key('B'), Key('A')), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC eA bA cA");
    ASSERT_EQ(RemoveLayerObjects(m_page, Key('A'), -1), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC");
}

// Without the folders a change of the current publication tells, every layer operation is
// refused before it changes a record or an object.
TEST_F(Layers, WithoutTheFoldersAboveNothingOfTheCurrentPublicationChanges)
{
    Fill({{'a', 'C'}, {'b', 'B'}, {'c', 'B'}, {'e', 'A'}});
    LAYERREC before;
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 1, &before), lc::kNoErr);
    const std::int32_t layers = CountLayers();
    const std::int32_t current = GetCurLayer();
    // Done after the list is filled and the old values are read, since changing the publication
    // needs the services. Reading does not, as the checks at the end rely on.
    UnregisterAllServices();

    LAYERREC changed = before;
    // Cleared flags make the record differ from the stored one, so the call has a real change to
    // refuse.
    changed.flags = 0;
    EXPECT_EQ(WriteLayerRecord(m_store, LayerListId(), 1, changed), kErrServiceMissing);
    LAYERREC added = MakeLayer("D");
    EXPECT_EQ(AddLayerRecord(m_store, LayerListId(), -2, &added, 1), kErrServiceMissing);
    EXPECT_EQ(MoveObjectsToLayer(m_page, Key('B'), Key('A'), 0), kErrServiceMissing);
    EXPECT_EQ(RemoveLayerObjects(m_page, Key('B'), -1), kErrServiceMissing);
    EXPECT_EQ(MoveLayerObjects(m_page, Key('A'), -1, 0), kErrServiceMissing);
    EXPECT_EQ(ReorderObjectsByLayer(m_page), kErrServiceMissing);
    EXPECT_EQ(ApplyToAllPages(Key('B'), -1), kErrServiceMissing);
    EXPECT_EQ(SelectLayerObjects(Key('B'), 0), kErrServiceMissing);
    EXPECT_EQ(RedrawLayerHandles(m_page, Key('B')), kErrServiceMissing);
    EXPECT_EQ(SetSegLayer(m_page, Key('B'), Key('A'), 0, 0, 1), kErrServiceMissing);

    LAYERREC after;
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 1, &after), lc::kNoErr);
    // Compares the whole record, so a partly written one would be noticed too.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    EXPECT_EQ(CountLayers(), layers);
    EXPECT_EQ(Contents(), "aC bB cB eA");
    EXPECT_EQ(GetCurLayer(), current) << "the refused add made no layer current";
}

// The key in the caller's record is ignored on a write. Objects refer to their layer by key, so
// letting 999999 through would cut C's objects off from their layer.
TEST_F(Layers, WritingARecordKeepsItsStoredKey)
{
    LAYERREC rec = MakeLayer("Renamed");
    rec.key = 999999;
    ASSERT_EQ(WriteLayerRecord(m_store, LayerListId(), 2, rec), lc::kNoErr);
    LAYERREC back;
    ASSERT_EQ(ReadLayerRecord(m_store, LayerListId(), 2, &back), lc::kNoErr);
    EXPECT_EQ(V(back.key), Key('C'));
    EXPECT_STREQ(back.name, "Renamed");
    std::int32_t index = -1;
    ASSERT_EQ(FindLayerIndex(m_store, LayerListId(), Key('C'), &index), lc::kNoErr);
    EXPECT_EQ(index, 2);
    // Writing does not append: with three layers, index 3 is refused.
    EXPECT_EQ(WriteLayerRecord(m_store, LayerListId(), 3, rec), lc::kErrRefused);
}

// Finds the text object by its block entry id and gives its layer. For a proxy the answer comes
// from the object named by frameKey: text 71 carries B itself, but its frame is in C, so C is the
// result.
TEST_F(Layers, StoryLayerOfATextBlockOrItsProxy)
{
    SEGMENT frame;
    std::memset(&frame, 0, sizeof frame);
    SetSegKind(&frame, kSegKindBox);
    frame.layerKey = Key('C');
    ASSERT_EQ(FSInsertBytes(m_page, -2, 1, 0, &frame), lc::kNoErr);
    // The frame is named by its id in the list, which exists only once it has been inserted, so
    // the frame has to go in before the proxy.
    const std::int32_t frameKey = FSIdAtIndex(m_page, 0);
    SEGMENT text;
    std::memset(&text, 0, sizeof text);
    SetSegKind(&text, kSegKindText);
    text.text.blockEntryId = 70;
    text.layerKey = Key('B');
    ASSERT_EQ(FSInsertBytes(m_page, -2, 1, 0, &text), lc::kNoErr);
    text.text.blockEntryId = 71;
    text.frameFlags = kFrameIsContent;   // a proxy: its frame's layer counts
    text.frameKey = frameKey;
    ASSERT_EQ(FSInsertBytes(m_page, -2, 1, 0, &text), lc::kNoErr);

    EXPECT_EQ(GetStoryLayer(m_page, 70), Key('B'));
    EXPECT_EQ(GetStoryLayer(m_page, 71), Key('C'));
    EXPECT_EQ(GetStoryLayer(m_page, 72), kNoLayerKey);
}

// Gives both page records and one master record an object list, puts layer B in all three lists,
// then removes it in a single call. The list of page 0 is already open as the current page, while
// the other two have to be opened by the layer code itself.
TEST_F(Layers, RemovingALayerFromEveryPageAndMaster)
{
    CurrentPubChange g;
    // Page 0 is the current page (m_page); page 1 and one master have lists of their own.
    std::int16_t otherPage = -1;
    std::int16_t masterObjects = -1;
    ASSERT_EQ(FSNewList(m_store, kSegmentRecordType, &otherPage), lc::kNoErr);
    ASSERT_EQ(FSNewList(m_store, kSegmentRecordType, &masterObjects), lc::kNoErr);
    ASSERT_EQ(FSNewList(m_store, kMasterPageRecordType, &g->settings.masterListId), lc::kNoErr);
    HSTORELIST records = 0;
    ASSERT_EQ(FSOpenList(m_store, g->settings.pageListId, 1, &records), lc::kNoErr);
    for (const std::int32_t index : {0, 1}) {
        std::uint8_t* element = FSLockElement(records, index, 0);
        ASSERT_NE(element, nullptr);
        const std::int16_t id = index == 0 ? m_pageListId : otherPage;
        // The element is a bare byte pointer, so the id is copied to its offset within the record,
        // and the list is marked as changed afterwards.
        std::memcpy(element + offsetof(PageRecord, objectListId), &id, sizeof id);
        ASSERT_EQ(MarkListDirty(records), lc::kNoErr);
    }
    lc::IgnoreCode(FSCloseList(records), "test");
    ASSERT_EQ(FSOpenList(m_store, g->settings.masterListId, 1, &records), lc::kNoErr);
    std::uint8_t* master = nullptr;
    ASSERT_EQ(FSInsertElements(records, -2, 1, 1, &master), lc::kNoErr);
    // The layer code reads the master's object list id from byte 38 of the record; the master's
    // list is found through it.
    std::memcpy(master + 38, &masterObjects, sizeof masterObjects);
    ASSERT_EQ(MarkListDirty(records), lc::kNoErr);
    lc::IgnoreCode(FSCloseList(records), "test");

    Fill({{'a', 'C'}, {'b', 'B'}, {'e', 'A'}});
    // Fill and Contents work on m_page, so it is lent to the other lists in turn. It must be put
    // back, since TearDown closes whatever handle it holds.
    const HSTORELIST current = m_page;
    for (const std::int16_t id : {otherPage, masterObjects}) {
        ASSERT_EQ(FSOpenList(m_store, id, 1, &m_page), lc::kNoErr);
        Fill({{'x', 'B'}, {'y', 'A'}});
        lc::IgnoreCode(FSCloseList(m_page), "test");
    }
    m_page = current;
    // A kind waiting here makes ApplyToAllPages call applyMasterWraps once for pages 0 to 1 with
    // that kind and then reset the setting to 0.
    g->settings.pendingWrapKind = 3;

    // Static so that the callbacks can count without capturing anything. They are set to zero by
    // hand, because statics keep their values if the test runs again in the same process.
    static int wrapsApplied;
    static int viewsInvalidated;
    wrapsApplied = 0;
    viewsInvalidated = 0;
    ToolsServices tools = RecordingTools();
    tools.applyMasterWraps = [](std::int32_t first, std::int32_t last, std::uint16_t kind,
                                const ShortRect*) {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 1);
        EXPECT_EQ(kind, 3);
        ++wrapsApplied;
    };
    tools.invalPubView = [] { ++viewsInvalidated; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);

    ASSERT_EQ(ApplyToAllPages(Key('B'), -1), lc::kNoErr);
    EXPECT_EQ(Contents(), "aC eA");
    for (const std::int16_t id : {otherPage, masterObjects}) {
        ASSERT_EQ(FSOpenList(m_store, id, 1, &m_page), lc::kNoErr);
        EXPECT_EQ(Contents(), "yA");
        lc::IgnoreCode(FSCloseList(m_page), "test");
    }
    m_page = current;
    // The walk over the other pages must leave the current page's handle in place.
    EXPECT_EQ(g->pageObjects, current);
    EXPECT_EQ(wrapsApplied, 1);
    EXPECT_EQ(V(g->settings.pendingWrapKind), 0);
    EXPECT_EQ(viewsInvalidated, 1);

    // Merging into another layer moves instead, and redraws only that layer.
    ASSERT_EQ(ApplyToAllPages(Key('C'), Key('A')), lc::kNoErr);
    EXPECT_EQ(Contents(), "eA aA");
    EXPECT_EQ(viewsInvalidated, 1);
    EXPECT_EQ(wrapsApplied, 1);
}

// Only the moving mark gives 1. A key of no layer, or a null object, gives 0.
TEST_F(Layers, MoveSegmentAcceptsOnlyTheMark)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    seg.layerKey = kMovingLayerKey;
    EXPECT_EQ(MoveSegment(&seg), 1);
    seg.layerKey = kNoLayerKey;
    EXPECT_EQ(MoveSegment(&seg), 0);
    EXPECT_EQ(MoveSegment(nullptr), 0);
}

TEST_F(Layers, PasteRemembersLayersIsBitSixOfTheOptions)
{
    SetPasteRemembersLayers(1);
    EXPECT_EQ(PasteRemembersLayers(), 1);
    // SetUp started from an empty publication, so the whole options word equals this one bit once
    // it is set.
    EXPECT_EQ(V(CurrentPub().settings.options1422), kDefaultsPasteKeepsLayers);
    SetPasteRemembersLayers(0);
    EXPECT_EQ(PasteRemembersLayers(), 0);
}

}   // namespace

#include "postscript/GraphicRenderer.h"
#include "postscript/PSChannel.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/PlacedGraphicPS.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "foundation/ResourceStrings.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A description as an illustration's parser keeps it, in either byte order.
class Description {
public:
    explicit Description(bool bigEndian) : big_(bigEndian)
    {
        if (!big_)
            Add(kBlockNativeOrder, std::vector<std::uint8_t>{});
    }
    struct Payload {
        std::vector<std::uint8_t> bytes;
        bool big;
        Payload& W(std::uint32_t v)
        {
            const std::uint8_t lo = static_cast<std::uint8_t>(v), hi = static_cast<std::uint8_t>(v >> 8);
            bytes.insert(bytes.end(), big ? std::initializer_list<std::uint8_t>{hi, lo}
                                          : std::initializer_list<std::uint8_t>{lo, hi});
            return *this;
        }
        Payload& L(std::uint32_t v) { return big ? W(v >> 16).W(v & 0xFFFF) : W(v & 0xFFFF).W(v >> 16); }
        Payload& T(const std::string& s)
        {
            bytes.insert(bytes.end(), s.begin(), s.end());
            return *this;
        }
    };
    Payload P() const { return Payload{{}, big_}; }
    void Add(std::uint16_t type, const Payload& p) { Add(type, p.bytes); }
    void Add(std::uint16_t type, const std::vector<std::uint8_t>& payload)
    {
        Payload h = P();
        h.W(type).W(static_cast<std::uint32_t>(payload.size()));
        bytes.insert(bytes.end(), h.bytes.begin(), h.bytes.end());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    std::vector<std::uint8_t> Ended() const
    {
        std::vector<std::uint8_t> out = bytes;
        Payload end = P();
        end.W(kBlockEnd).W(0);
        out.insert(out.end(), end.bytes.begin(), end.bytes.end());
        return out;
    }
    std::vector<std::uint8_t> bytes;

private:
    bool big_;
};

// The illustration's source: a blue box under a plate section that paints its left half red
// and a procset section whose procedure paints its right half green.
const std::string kHead = "%!PS-Adobe-3.0\nOrrinDict2 begin\n0 0 1 setrgbcolor 0 0 100 50 rectfill\n";
const std::string kPlate = "1 0 0 setrgbcolor 0 0 50 50 rectfill\n";
const std::string kProcsetStub = "/LCgreen { 0 0 0 setrgbcolor } def\n";  // the source's own copy
const std::string kTail = "LCgreen 50 0 50 50 rectfill\nend\n";
const std::string kSource = kHead + kPlate + kProcsetStub + kTail;

std::uint32_t At(const std::string& part) { return static_cast<std::uint32_t>(kSource.find(part)); }

struct Files {
    fs::path dir = fs::temp_directory_path() / ("lc-rend-" + std::to_string(::getpid()));
    fs::path source = dir / "art.ai";
    Files()
    {
        fs::create_directories(dir / "CURVELAB20");
        std::ofstream(source, std::ios::binary) << kSource;
        std::ofstream(dir / "CURVELAB20" / "LCtest", std::ios::binary)
            << "/LCgreen { 0 1 0 setrgbcolor } def\n";
        std::ofstream(dir / "orrprep.ps", std::ios::binary) << "/OrrinDict2 where { pop } if\n";
    }
    ~Files() { fs::remove_all(dir); }
};

// The description of kSource: its box 0 0 100 50, one plate section with the plate "Cyan",
// the procset "LCtest" of version 2.0 and the dictionary it needs.
Description SourceDescription(bool big, const std::string& version = "2.0")
{
    Description d(big);
    d.Add(2, d.P().L(0).L(50).L(100).L(0));
    d.Add(3, d.P().T("Helvetica"));
    d.Add(9, d.P().L(0).L(0));
    d.Add(11, d.P().W(1).W(2).W(3).T("Sky"));
    d.Add(12, d.P().W(0x9));
    d.Add(19, d.P().L(0).W(0).T("OrrinDict2"));
    d.Add(36, d.P().T(version));
    d.Add(18, d.P().W(1).W(0).L(At(kPlate)).L(static_cast<std::uint32_t>(kPlate.size())).L(0));
    d.Add(13, d.P().L(0).L(static_cast<std::uint32_t>(kPlate.size())).W(4).W(0).T("Cyan"));
    d.Add(34, d.P().L(At(kProcsetStub)).L(static_cast<std::uint32_t>(kProcsetStub.size())).W(0).W(0).L(0).T("LCtest"));
    return d;
}

int Collect(const char* text, std::uint32_t length, void* context)
{
    static_cast<std::string*>(context)->append(text, length);
    return 0;
}

struct Opened {
    IGraphicRenderer* p = nullptr;
    ~Opened()
    {
        if (p)
            p->Release();
    }
};

// Both byte orders read alike; the interface answers its identifiers and counts references;
// a short buffer, a missing block and a malformed one are told apart.
TEST(GraphicRenderer, ReadsItsDescriptionInEitherByteOrder)
{
    Files files;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "native");
        Opened r;
        ASSERT_EQ(OpenGraphicRendererForData(SourceDescription(big).Ended(), files.source.string(),
                                             files.dir.string(), &r.p),
                  0);
        std::int32_t l = 0, t = 0, rt = 0, b = 0;
        ASSERT_EQ(r.p->GetBounds(&l, &t, &rt, &b), kRendOk);
        EXPECT_EQ(std::vector<std::int32_t>({l, t, rt, b}), std::vector<std::int32_t>({0, 50, 100, 0}));
        char name[16];
        EXPECT_EQ(r.p->GetBlock3Name(0, name, sizeof name), kRendOk);
        EXPECT_STREQ(name, "Helvetica");
        EXPECT_EQ(r.p->GetBlock3Name(0, name, 9), kRendTooSmall);
        EXPECT_EQ(r.p->GetBlock3Name(1, name, sizeof name), kRendNoBlock);
        std::uint16_t three[3] = {};
        EXPECT_EQ(r.p->GetColorTriple(0, name, sizeof name, three), kRendOk);
        EXPECT_STREQ(name, "Sky");
        EXPECT_EQ(three[2], 3);
        std::uint16_t flags[4] = {};
        EXPECT_EQ(r.p->GetFlags(flags), kRendOk);
        EXPECT_EQ(std::vector<std::uint16_t>(flags, flags + 4), std::vector<std::uint16_t>({1, 0, 0, 1}));
        const std::string path = files.source.string();
        std::vector<char> exact(path.size());
        int kind = -1;
        EXPECT_EQ(r.p->GetLinkedFileName(0, exact.data(), exact.size(), &kind), kRendTooSmall);
        exact.resize(path.size() + 1);
        EXPECT_EQ(r.p->GetLinkedFileName(0, exact.data(), exact.size(), &kind), kRendOk);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(r.p->SetLinkedFileName(0, "other.ai"), kRendOtherKind);

        void* same = nullptr;
        EXPECT_EQ(r.p->QueryInterface(kUnknownIID, &same), 0u);
        EXPECT_EQ(same, r.p);
        EXPECT_EQ(r.p->Release(), 1u);
        EXPECT_EQ(r.p->QueryInterface("{00000000-0000-0000-0000-000000000001}", &same), kNoInterface);
        EXPECT_EQ(same, nullptr);
        EXPECT_EQ(r.p->AddRef(), 2u);
        EXPECT_EQ(r.p->Release(), 1u);
    }
    // A block running past the data does not open; a colour definition of nine components
    // is malformed.
    std::vector<std::uint8_t> cut = SourceDescription(false).Ended();
    cut.resize(cut.size() - 10);
    IGraphicRenderer* none = nullptr;
    EXPECT_EQ(OpenGraphicRendererForData(cut, "", "", &none), -1);
    EXPECT_EQ(none, nullptr);
    Description colour(true);
    Description::Payload def = colour.P();
    for (int i = 0; i < 8; ++i)
        def.W(0);
    def.W(9);
    for (int i = 0; i < 8; ++i)
        def.L(0).W(0);
    colour.Add(32, def.T("Nine"));
    Opened r;
    ASSERT_EQ(OpenGraphicRendererForData(colour.Ended(), "", "", &r.p), 0);
    GraphicColorDef got;
    char name[8];
    EXPECT_EQ(r.p->GetColorDef(0, name, sizeof name, &got), kRendMalformed);
}

// The source is copied with its procset section replaced by the version's procset and the
// dictionary it needs written first; a plate section goes out as the plate asks.
TEST(GraphicRenderer, WritesTheSourceWithItsSectionsReplaced)
{
    Files files;
    Opened r;
    ASSERT_EQ(OpenGraphicRendererForData(SourceDescription(false).Ended(), files.source.string(),
                                         files.dir.string(), &r.p),
              0);
    SetGraphicProcsetFolder(files.dir.string());
    std::string out;
    ASSERT_EQ(r.p->WritePostScript({kRenderComposite, 0, nullptr}, &Collect, &out), kRendOk);
    const std::size_t head = out.find(kHead);
    ASSERT_NE(head, std::string::npos);
    EXPECT_NE(out.rfind("/OrrinDict2", head), std::string::npos) << "the dictionary comes first";
    EXPECT_EQ(out.substr(head), kHead + kPlate + "/LCgreen { 0 1 0 setrgbcolor } def\n" + kTail);

    out.clear();
    ASSERT_EQ(r.p->WritePostScript({kRenderOnePlate, 0, "Cyan"}, &Collect, &out), kRendOk);
    EXPECT_NE(out.find(kHead + "\ne2a`65\n" + kPlate + "\ne2b`65\n"), std::string::npos);
    out.clear();
    ASSERT_EQ(r.p->WritePostScript({kRenderOnePlate, 0, "Orange"}, &Collect, &out), kRendOk);
    EXPECT_NE(out.find(kHead + "\nnull 0 _paper b`65\nF yy`65\n0 0 1000 0 Qy65\n0 50 @m65\n"
                               "100 50 100 0 0 0 3 yy^65\n@cp65\n@fp65\nyyq65\n/LCgreen"),
              std::string::npos)
        << out;
    out.clear();
    ASSERT_EQ(r.p->WritePostScript({kRenderAllPlates, 0, nullptr}, &Collect, &out), kRendOk);
    EXPECT_NE(out.find(kHead + "\nfalse (Cyan) e2a`65\n" + kPlate + "\ne2b`65\n"), std::string::npos);
    out.clear();
    ASSERT_EQ(r.p->WritePostScript({kRenderCopySource, 0, nullptr}, &Collect, &out), kRendOk);
    EXPECT_EQ(out.substr(out.find(kHead)), kSource);

    const struct {
        const char* what;
        RenderOptions options;
        const char* version;
        const char* folder;
        int result;
    } refused[] = {
        {"a plate name in composite mode", {kRenderComposite, 0, "Cyan"}, "2.0", nullptr, kRendBadArgs},
        {"mode 1 without a plate", {kRenderOnePlate, 0, nullptr}, "2.0", nullptr, kRendBadArgs},
        {"an image handling of 3", {kRenderComposite, 3, nullptr}, "2.0", nullptr, kRendBadArgs},
        {"version 3.0", {}, "3.0", nullptr, kRendBadArgs},
        {"version 1.2 has no such procset", {}, "1.2", nullptr, kRendMalformed},
        {"no procset folder", {}, "2.0", "", kRendMalformed},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Opened v;
        ASSERT_EQ(OpenGraphicRendererForData(SourceDescription(true, c.version).Ended(),
                                             files.source.string(), files.dir.string(), &v.p),
                  0);
        SetGraphicProcsetFolder(c.folder ? c.folder : files.dir.string());
        std::string ignored;
        EXPECT_EQ(v.p->WritePostScript(c.options, &Collect, &ignored), c.result);
    }
    SetGraphicProcsetFolder("");
}

// A ramp writes a channel that changes as hexadecimal samples and one that does not as its
// value; a midpoint at either end is kept inside the ramp instead of dividing by log 1.
TEST(GraphicRenderer, GradientRamps)
{
    GradientStop grey;
    grey.values[0] = 0;
    grey.samples = 4;
    GradientStop white = grey;
    white.values[0] = 65535;
    std::string out;
    AppendGradientRamp(grey, white, &out);
    // No midpoint is exactly one half: the ramp is curved, and takes the 256 samples a
    // curved ramp needs at least.
    ASSERT_EQ(out.size(), 2 + 256 * 2 + 7 + 2 + 7);
    EXPECT_EQ(out.substr(0, 83), "<\n000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324252627\n");
    EXPECT_EQ(out.substr(out.size() - 14), "FEFF\n>\n0 %_Br\n");

    GradientStop a;
    a.kind = 1;
    a.values[0] = 32768;
    a.values[3] = 65535;
    out.clear();
    AppendGradientRamp(a, a, &out);
    EXPECT_EQ(out, "0.5\n0\n0\n1\n1 %_Br\n");

    for (const std::uint16_t midpoint : {std::uint16_t{0}, std::uint16_t{65535}}) {
        SCOPED_TRACE(midpoint);
        GradientStop from = grey;
        from.midpoint = midpoint;
        out.clear();
        AppendGradientRamp(from, white, &out);
        EXPECT_EQ(out.find("nan"), std::string::npos);
        EXPECT_EQ(out.rfind("<\n", 0), 0u);
        EXPECT_NE(out.find("FF\n>\n0 %_Br\n"), std::string::npos) << "ends at the far colour";
    }
}

// A gradient section puts its ramps in at its place, last stop first for order 0; a linked
// image whose file is gone keeps the source's own data and is noted; one left out is not
// written. Its file name can be changed within 500 bytes of its length.
TEST(GraphicRenderer, GradientsAndLinkedImages)
{
    Files files;
    const std::string source = "%!PS\nGRADIENT\nIMAGE-DATA\nend\n";
    std::ofstream(files.source, std::ios::binary) << source;
    Description d(false);
    d.Add(2, d.P().L(0).L(50).L(100).L(0));
    d.Add(9, d.P().L(0).L(0));
    Description::Payload gradient = d.P();
    gradient.L(static_cast<std::uint32_t>(source.find("GRADIENT"))).W(0).W(2);
    for (const std::uint16_t grey : {std::uint16_t{65535}, std::uint16_t{0}}) {
        Description::Payload stop = d.P();
        stop.W(2).W(grey).W(0).W(0).W(0).W(0).W(1);
        stop.bytes.resize(272);
        gradient.bytes.insert(gradient.bytes.end(), stop.bytes.begin(), stop.bytes.end());
    }
    d.Add(35, gradient);
    d.Add(20, d.P().T("C:\\art\\missing.tif"));
    d.Add(30, d.P().W(0).W(0).L(static_cast<std::uint32_t>(source.find("IMAGE-DATA"))).L(11).L(0));
    Opened r;
    ASSERT_EQ(OpenGraphicRendererForData(d.Ended(), files.source.string(), files.dir.string(), &r.p), 0);

    RenderMissingFlags() = {};
    std::string out;
    ASSERT_EQ(r.p->WritePostScript({}, &Collect, &out), kRendOk);
    EXPECT_EQ(out.rfind("%!PS\n<\n00", 0), 0u) << out;
    EXPECT_NE(out.find("FF\n>\n0 %_Br\n[\nGRADIENT\nIMAGE-DATA\nend\n"), std::string::npos) << out;
    EXPECT_TRUE(RenderMissingFlags().image);
    out.clear();
    ASSERT_EQ(r.p->WritePostScript({kRenderComposite, kRenderImagesLeftOut, nullptr}, &Collect, &out),
              kRendOk);
    EXPECT_NE(out.find("[\nGRADIENT\nend\n"), std::string::npos) << out;

    char name[64];
    int kind = 0;
    ASSERT_EQ(r.p->GetLinkedFileName(1, name, sizeof name, &kind), kRendOk);
    EXPECT_STREQ(name, "C:\\art\\missing.tif");
    EXPECT_EQ(kind, 1);
    const std::size_t old = std::strlen(name);
    EXPECT_EQ(r.p->SetLinkedFileName(1, std::string(old + 501, 'a').c_str()), kRendBadArgs);
    EXPECT_EQ(r.p->SetLinkedFileName(1, std::string(old + 500, 'a').c_str()), kRendOk);
    EXPECT_EQ(r.p->SetLinkedFileName(1, "here.tif"), kRendOk);
    std::ofstream(files.dir / "here.tif") << "x";
    ASSERT_EQ(r.p->GetLinkedFileName(1, name, sizeof name, &kind), kRendOk);
    EXPECT_STREQ(name, "here.tif");
    RenderMissingFlags() = {};
    out.clear();
    ASSERT_EQ(r.p->WritePostScript({}, &Collect, &out), kRendOk);
    EXPECT_FALSE(RenderMissingFlags().image) << "the renamed file is found beside the publication";
    EXPECT_NE(out.find("IMAGE-DATA"), std::string::npos);
}

// ---- In a job ----

std::string g_linked;
lc::ErrCode LinkedFile(const PUBCONTEXT*, std::int32_t linkId, char* out, std::size_t size)
{
    if (linkId != 7 || g_linked.size() >= size)
        return lc::kErrRefused;
    std::memcpy(out, g_linked.c_str(), g_linked.size() + 1);
    return lc::kNoErr;
}

std::int16_t g_descriptionId = -1;
void PlacedIllustration(SEGMENT* seg)
{
    SetSegKind(seg, kSegKindBuiltInGraphic);
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{72 * 20, 72 * 20, 272 * 20, 172 * 20};
    seg->builtIn.dataListId = g_descriptionId;
    seg->builtIn.word52 = 7;
}

class PlacedIllustrationTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        LinkServices links = NeutralLinks();
        links.linkedFilePath = &LinkedFile;
        ASSERT_EQ(RegisterServices(links), lc::kNoErr);
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
        change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        job.pageCount = 1;
    }
    void Keep(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(FSNewList(pub.Store(), 29, &g_descriptionId), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(pub.Store(), g_descriptionId, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
                  lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    std::string PrintPage()
    {
        pageContent = [] {
            lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
            if (err == lc::kNoErr)
                err = WritePageListsPS(nullptr);
            return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
        };
        return Print();
    }
    PubFixture pub;
};

// A placed illustration prints through its renderer over its place: its plates announced, its
// placement, its source between the document comments with the procset its version names.
// One whose source is gone prints its placeholder and the page goes on.
TEST_F(PlacedIllustrationTest, PrintsThroughItsRendererOverItsPlace)
{
    Files files;
    g_linked = files.source.string();
    const std::string folder = files.dir.string();
    job.prologFolder = folder.c_str();
    ASSERT_NO_FATAL_FAILURE(Keep(SourceDescription(true).Ended()));
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &PlacedIllustration);

    const std::string text = PrintPage();
    EXPECT_NE(text.find("1 0 0 0 () 1 _spot c1`65\n0 0 0 1 () 1 _spot c1`65\nd1`65\n"
                        "100 50 0 50 0 0 40 40 1440 1440 F kHu$65\n\n%%BeginDocument:\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n%%EndDocument\n\nV1`65\n"), std::string::npos);
    EXPECT_EQ(pstest::LintDSC(text), "");
    if (!pstest::Interpreter().empty()) {
        pstest::Raster r;
        std::string log;
        ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
        EXPECT_EQ(r.At(122, 122), 0xFF0000u) << "the plate section's red half";
        EXPECT_EQ(r.At(222, 122), 0x00FF00u) << "the procset's green half";
        EXPECT_EQ(r.At(290, 122), 0xFFFFFFu) << "beside it";
    }

    g_linked = (files.dir / "gone.ai").string();
    const std::string gone = PrintPage();
    const std::size_t end = gone.find("%%BeginDocument:\n\n%%EndDocument\n");
    ASSERT_NE(end, std::string::npos) << gone;
    EXPECT_NE(gone.find("e1`65", end), std::string::npos) << gone.substr(end);
    EXPECT_NE(gone.find("V1`65", end), std::string::npos);
    // Kept data that opens no renderer: the placeholder that says so.
    std::vector<std::uint8_t> cut = SourceDescription(true).Ended();
    cut.resize(cut.size() - 10);
    ASSERT_NO_FATAL_FAILURE(Keep(cut));
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &PlacedIllustration);
    const std::string bug = PrintPage();
    EXPECT_NE(bug.find("(EPS_FILTER_BUG)"), std::string::npos) << bug;

    job.prologFolder = nullptr;
}

// Each mode's PostScript renders: the plate asked for, the paper colour over a plate the
// illustration lacks, every plate, and the source unchanged with its own procset.
TEST_F(PlacedIllustrationTest, EveryModeRenders)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    Files files;
    // The main procset's first part (its T and F) and the image procset.
    std::string procset;
    for (const std::uint16_t id : {134, 133}) {
        std::uint32_t handle = 0;
        const void* bytes = nullptr;
        ASSERT_EQ(lc::LoadResData(302, id, &handle, &bytes), lc::kNoErr);
        procset.append(static_cast<const char*>(bytes), lc::GetResDataSize(302, id));
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    }
    Opened r;
    ASSERT_EQ(OpenGraphicRendererForData(SourceDescription(false).Ended(), files.source.string(),
                                         files.dir.string(), &r.p),
              0);
    SetGraphicProcsetFolder(files.dir.string());
    constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
    const struct {
        const char* what;
        RenderOptions options;
        std::uint32_t left, right;
    } modes[] = {
        {"composite", {kRenderComposite, 0, nullptr}, kRed, kGreen},
        {"its plate", {kRenderOnePlate, 0, "Cyan"}, kRed, kGreen},
        {"a plate it lacks", {kRenderOnePlate, 0, "Orange"}, kWhite, kGreen},
        {"every plate", {kRenderAllPlates, 0, nullptr}, kRed, kGreen},
        {"the source unchanged", {kRenderCopySource, 0, nullptr}, kRed, 0},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.what);
        std::string out;
        ASSERT_EQ(r.p->WritePostScript(m.options, &Collect, &out), kRendOk);
        const std::string job = "%!PS\n" + procset + "\nG65PS begin G65IMAGE begin\n72 620 translate 2 2 scale\n" + out + "\nend end showpage\n";
        pstest::Raster raster;
        std::string log;
        ASSERT_TRUE(pstest::RenderLetter(job, &raster, &log)) << log;
        EXPECT_EQ(raster.At(122, 122), m.left) << std::hex << raster.At(122, 122);
        EXPECT_EQ(raster.At(222, 122), m.right) << std::hex << raster.At(222, 122);
        EXPECT_EQ(raster.At(290, 122), kWhite);
    }
    SetGraphicProcsetFolder("");
}

}  // namespace

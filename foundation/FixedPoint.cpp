// Fixed-point primitives and trigonometry.
//
// The primitives compute exactly in 64-bit integers. A product of two 32-bit values, or a
// 32-bit value shifted left by at most 31 places, always fits, and integer division
// truncates toward zero, so the answers equal those of an extended-precision floating-point
// evaluation wherever the exact answer fits in 32 bits; when it does not, they are the low
// 32 bits of the exact 64-bit answer.
#include "foundation/FixedPoint.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

// Entry i is floor(2^31 * sin(pi * (i / 256) / 3.1416015625)): the table runs over the
// program's own angle scale, on which kRealPi is exactly half a turn. Entry 402 is the peak;
// the entries past it let the interpolation step across pi/2.
const std::int32_t kSineTable[kSineTableSize] = {
    0, 8388562, 16776997, 25165176, 33552971, 41940254,
    50326897, 58712772, 67097751, 75481706, 83864510, 92246034,
    100626150, 109004731, 117381649, 125756776, 134129983, 142501144,
    150870131, 159236816, 167601071, 175962768, 184321781, 192677981,
    201031241, 209381433, 217728431, 226072106, 234412332, 242748981,
    251081926, 259411040, 267736195, 276057266, 284374124, 292686642,
    300994695, 309298155, 317596896, 325890790, 334179712, 342463535,
    350742132, 359015377, 367283144, 375545307, 383801739, 392052315,
    400296909, 408535395, 416767648, 424993541, 433212949, 441425747,
    449631809, 457831010, 466023226, 474208331, 482386200, 490556708,
    498719731, 506875144, 515022823, 523162644, 531294481, 539418212,
    547533712, 555640858, 563739525, 571829590, 579910929, 587983420,
    596046940, 604101364, 612146570, 620182436, 628208839, 636225656,
    644232766, 652230045, 660217371, 668194624, 676161681, 684118421,
    692064722, 700000463, 707925523, 715839781, 723743116, 731635408,
    739516536, 747386379, 755244819, 763091735, 770927007, 778750516,
    786562141, 794361765, 802149269, 809924532, 817687437, 825437865,
    833175698, 840900818, 848613107, 856312447, 863998721, 871671811,
    879331601, 886977974, 894610812, 902230000, 909835421, 917426959,
    925004498, 932567923, 940117118, 947651968, 955172358, 962678174,
    970169300, 977645623, 985107029, 992553403, 999984631, 1007400602,
    1014801201, 1022186315, 1029555832, 1036909639, 1044247625, 1051569676,
    1058875683, 1066165532, 1073439112, 1080696314, 1087937025, 1095161136,
    1102368537, 1109559116, 1116732765, 1123889375, 1131028835, 1138151037,
    1145255873, 1152343233, 1159413010, 1166465096, 1173499384, 1180515765,
    1187514133, 1194494382, 1201456403, 1208400093, 1215325343, 1222232050,
    1229120106, 1235989408, 1242839851, 1249671329, 1256483739, 1263276977,
    1270050938, 1276805521, 1283540621, 1290256136, 1296951963, 1303628001,
    1310284147, 1316920299, 1323536357, 1330132220, 1336707787, 1343262957,
    1349797631, 1356311709, 1362805091, 1369277679, 1375729373, 1382160075,
    1388569688, 1394958113, 1401325252, 1407671009, 1413995287, 1420297989,
    1426579020, 1432838282, 1439075682, 1445291123, 1451484510, 1457655750,
    1463804749, 1469931411, 1476035644, 1482117355, 1488176451, 1494212839,
    1500226427, 1506217124, 1512184838, 1518129478, 1524050953, 1529949173,
    1535824049, 1541675489, 1547503406, 1553307710, 1559088312, 1564845125,
    1570578060, 1576287031, 1581971949, 1587632729, 1593269283, 1598881526,
    1604469372, 1610032737, 1615571534, 1621085679, 1626575090, 1632039680,
    1637479368, 1642894070, 1648283704, 1653648187, 1658987438, 1664301374,
    1669589916, 1674852982, 1680090492, 1685302366, 1690488524, 1695648888,
    1700783378, 1705891917, 1710974426, 1716030827, 1721061045, 1726065001,
    1731042620, 1735993825, 1740918541, 1745816694, 1750688207, 1755533007,
    1760351020, 1765142173, 1769906391, 1774643604, 1779353737, 1784036720,
    1788692481, 1793320949, 1797922053, 1802495723, 1807041889, 1811560483,
    1816051434, 1820514675, 1824950137, 1829357753, 1833737455, 1838089177,
    1842412851, 1846708414, 1850975797, 1855214938, 1859425770, 1863608230,
    1867762253, 1871887777, 1875984739, 1880053075, 1884092725, 1888103625,
    1892085716, 1896038936, 1899963224, 1903858522, 1907724770, 1911561908,
    1915369878, 1919148622, 1922898082, 1926618202, 1930308924, 1933970192,
    1937601950, 1941204143, 1944776715, 1948319613, 1951832782, 1955316169,
    1958769720, 1962193383, 1965587106, 1968950836, 1972284522, 1975588114,
    1978861562, 1982104814, 1985317822, 1988500537, 1991652910, 1994774892,
    1997866438, 2000927498, 2003958027, 2006957978, 2009927306, 2012865964,
    2015773909, 2018651096, 2021497482, 2024313021, 2027097672, 2029851393,
    2032574141, 2035265874, 2037926551, 2040556133, 2043154579, 2045721848,
    2048257903, 2050762704, 2053236212, 2055678392, 2058089204, 2060468613,
    2062816581, 2065133074, 2067418055, 2069671491, 2071893345, 2074083586,
    2076242179, 2078369091, 2080464290, 2082527743, 2084559421, 2086559290,
    2088527321, 2090463484, 2092367750, 2094240088, 2096080472, 2097888872,
    2099665260, 2101409611, 2103121897, 2104802092, 2106450171, 2108066108,
    2109649878, 2111201459, 2112720825, 2114207953, 2115662822, 2117085408,
    2118475691, 2119833648, 2121159259, 2122452505, 2123713364, 2124941819,
    2126137849, 2127301438, 2128432567, 2129531218, 2130597376, 2131631024,
    2132632146, 2133600726, 2134536751, 2135440206, 2136311076, 2137149349,
    2137955013, 2138728053, 2139468460, 2140176221, 2140851326, 2141493764,
    2142103526, 2142680602, 2143224984, 2143736663, 2144215631, 2144661882,
    2145075407, 2145456202, 2145804260, 2146119576, 2146402144, 2146651962,
    2146869024, 2147053328, 2147204871, 2147323650, 2147409664, 2147462912,
    2147483392, 2147471104, 2147426048, 2147348226, 2147237638, 2147094285,
    2146918172, 2146709298, 2146467669, 2146193288, 2145886159, 2145546286,
    2145173675, 2144768331, 2144330261, 2143859472, 2143355970, 2142819763,
    2142250860, 2141649268, 2141014998, 2140348059, 2139648461, 2138916215,
    2138151332, 2137353823, 2136523701, 2135660979, 2134765669, 2133837785,
    2132877342, 2131884354, 2130858837, 2129800805, 2128710275, 2127587264,
    2126431789, 2125243867, 2124023517, 2122770757, 2121485606, 2120168084,
    2118818211, 2117436008, 2116021496, 2114574696, 2113095630, 2111584321,
    2110040792, 2108465067, 2106857169, 2105217124, 2103544955, 2101840690,
    2100104353, 2098335971, 2096535571, 2094703181, 2092838829, 2090942542,
    2089014351, 2087054284, 2085062371, 2083038643, 2080983130, 2078895865,
    2076776878, 2074626202, 2072443871, 2070229916, 2067984373, 2065707275,
    2063398657, 2061058554, 2058687002, 2056284037, 2053849696, 2051384016,
    2048887034, 2046358790, 2043799320, 2041208665, 2038586864, 2035933956,
    2033249983, 2030534985, 2027789004, 2025012081, 2022204260, 2019365582,
    2016496092, 2013595832, 2010664847, 2007703183, 2004710883, 2001687994,
    1998634563, 1995550634, 1992436256, 1989291476, 1986116343, 1982910903,
    1979675207, 1976409304, 1973113244, 1969787076, 1966430852, 1963044623,
    1959628440, 1956182356,
};

// Nodes 0, 0.0001, 0.0005, 0.001, 0.01, 0.1, 0.3, 0.5, 0.7, 0.9, truncated to 25 fraction bits.
const std::int32_t kAtanNodes[kAtanNodeCount] = {
    0, 3355, 16777, 33554, 335544, 3355443, 10066329, 16777216, 23488102, 30198988,
};

// C0 .. C10 of atan(t) = C0 + (t - N0)(C1 + (t - N1)(C2 + ... (t - N9) C10)) on 0..1.
const std::int32_t kAtanCoefficients[kAtanNodeCount + 1] = {
    0, 33554336, -6710, -11184702, 77839, 6657150, -1828764, -3041768, 3007010, -901844,
    -525089,
};

namespace {

// The quadrant angles with 28 fraction bits, moved to the caller's format by shifting.
constexpr std::int32_t kHalfPi28 = 0x19220000;
constexpr std::int32_t kPi28 = 0x32440000;
constexpr std::int32_t kThreeHalfPi28 = 0x4B660000;
constexpr std::int32_t kTwoPi28 = 0x64880000;

constexpr int kMaxAngleBits = 28;
constexpr int kMaxResultBits = 30;

std::uint8_t& TrigModeFlag()
{
    static std::uint8_t flag = 0;
    return flag;
}

// The low 32 bits of v, as the original 32-bit arithmetic keeps them.
constexpr std::int32_t Low32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// v moved from `from` to `to` fraction bits: an arithmetic right shift (truncating toward
// minus infinity) or a left shift. The caller keeps the result within 64 bits.
constexpr std::int64_t Rescale(std::int64_t v, int from, int to)
{
    if (to >= from)
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << (to - from));
    const int shift = from - to;
    return shift >= 63 ? (v < 0 ? -1 : 0) : v >> shift;
}

int ClampCount(int n, int low, int high)
{
    assert(n >= low && n <= high && "fixed-point shift count out of range");
    return n < low ? low : (n > high ? high : n);
}

// The part of the C library path: truncation toward zero of a double that may lie outside
// the 32-bit range (or be NaN, for which there is no answer but 0).
std::int32_t TruncateToFixed(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

bool UseLibraryTrig()
{
    return TrigModeFlag() != 0;
}

double FixedToDouble(std::int32_t v, int bits)
{
    return std::ldexp(static_cast<double>(v), -bits);
}

std::int32_t DoubleToFixed(double v, int bits)
{
    return TruncateToFixed(std::ldexp(v, bits));
}

// Sine of 0 <= a <= pi/2 (b fraction bits) from the table, with c fraction bits.
std::int32_t QuadrantSine(std::int64_t a, int b, int c)
{
    if (a == Rescale(kHalfPi28, kMaxAngleBits, b))
        return Low32(std::int64_t{1} << c);
    const int index = static_cast<int>(Rescale(a, b, 8) & 0x1FF);
    // The step within the table cell, with 23 bits: the cell is 2^23 units of 31 bits wide.
    const std::int64_t step = Rescale(a, b, 31) - (std::int64_t{index} << 23);
    const std::int64_t low = kSineTable[index];
    // The last cell has no right neighbour; no angle up to pi/2 reaches it.
    const std::int64_t high = index + 1 < kSineTableSize ? kSineTable[index + 1] : low;
    const std::int64_t rise = high >= low ? high - low : low - high;
    const std::int64_t increment = ((rise * step) >> 31) * 256;
    const std::int64_t value = high >= low ? low + increment : low - increment;
    return RoundShiftFix(Low32(value), 31 - c);
}

// x reduced into 0 .. 2 pi (b fraction bits).
std::int64_t ReduceAngle(std::int32_t x, int b)
{
    const std::int64_t twoPi = Rescale(kTwoPi28, kMaxAngleBits, b);
    std::int64_t reduced = x;
    if (reduced >= twoPi || reduced < 0) {
        reduced %= twoPi;
        if (reduced < 0)
            reduced += twoPi;
    }
    return reduced;
}

// The arctangent polynomial at 0 <= t <= 1.0 (b fraction bits), answered with c bits.
std::int32_t AtanPolynomial(std::int32_t t, int b, int c)
{
    const std::int32_t t25 = Low32(Rescale(t, b, 25));
    std::int32_t d = kAtanCoefficients[kAtanNodeCount];
    for (int i = kAtanNodeCount - 1; i >= 0; --i) {
        const std::int32_t offset = Low32(std::int64_t{t25} - kAtanNodes[i]);
        d = Low32(std::int64_t{MulShiftFix(d, offset, 25)} + kAtanCoefficients[i]);
    }
    return RoundShiftFix(d, 25 - c);
}

std::int32_t TableAtan(std::int32_t x, int b, int c)
{
    const std::int32_t magnitude = x == std::numeric_limits<std::int32_t>::min()
                                       ? std::numeric_limits<std::int32_t>::max()
                                       : (x < 0 ? -x : x);
    const std::int32_t one = Low32(std::int64_t{1} << b);
    std::int64_t angle = 0;
    if (magnitude > one) {
        angle = std::int64_t{RoundShiftFix(kHalfPi28, kMaxAngleBits - c)} -
                AtanPolynomial(DivShiftFix(one, magnitude, b), b, c);
    } else {
        angle = AtanPolynomial(magnitude, b, c);
    }
    return Low32(x < 0 ? -angle : angle);
}

}  // namespace

std::int32_t MulShiftFix(std::int32_t a, std::int32_t b, int n)
{
    n = ClampCount(n, 0, 62);
    const std::int64_t product = std::int64_t{a} * b;
    // Division by 2^n truncating toward zero, as a shift: a negative product is first raised
    // by 2^n - 1, so that the shift toward minus infinity lands on the truncated quotient.
    const std::int64_t bias = (product >> 63) & ((std::int64_t{1} << n) - 1);
    return Low32((product + bias) >> n);
}

std::int32_t DivShiftFix(std::int32_t a, std::int32_t b, int n)
{
    n = ClampCount(n, 0, 31);
    if (b == 0)
        return 0;
    return Low32((std::int64_t{a} << n) / b);
}

std::int32_t RoundShiftFix(std::int32_t a, int n)
{
    if (n > 0) {
        if (n > 32)
            return 0;
        return Low32(((std::int64_t{a} >> (n - 1)) + 1) >> 1);
    }
    if (n < 0) {
        if (n <= -32)
            return 0;
        return Low32(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << -n));
    }
    return a;
}

Real operator*(RealFactor f, Real r)
{
    return MulShiftFix(r, f.raw, 20);
}

Real operator*(Real r, RealFactor f)
{
    return MulShiftFix(r, f.raw, 20);
}

Real operator*(RealFrac f, Real r)
{
    return MulShiftFix(r, f.raw, 30);
}

Real operator*(Real r, RealFrac f)
{
    return MulShiftFix(r, f.raw, 30);
}

RealFrac operator/(RealFrac f, Real r)
{
    return RealFrac{DivShiftFix(f.raw, r, 16)};
}

Real operator/(Real r, RealFrac f)
{
    return DivShiftFix(r, f.raw, 30);
}

RealFrac FracRatio(Real a, Real b)
{
    return RealFrac{DivShiftFix(a, b, 30)};
}

extern "C" void _FPTrigInit(std::int16_t mode)
{
    TrigModeFlag() = static_cast<std::uint8_t>(static_cast<std::uint16_t>(mode) & 0xFF);
}

std::uint8_t TrigMode()
{
    return TrigModeFlag();
}

std::int32_t FixSin(std::int32_t x, int b, int c)
{
    b = ClampCount(b, 0, kMaxAngleBits);
    c = ClampCount(c, 0, kMaxResultBits);
    if (UseLibraryTrig())
        return DoubleToFixed(std::sin(FixedToDouble(x, b)), c);

    const std::int64_t reduced = ReduceAngle(x, b);
    const std::int64_t pi = Rescale(kPi28, kMaxAngleBits, b);
    const std::int64_t halfPi = Rescale(kHalfPi28, kMaxAngleBits, b);
    std::int64_t f = reduced < pi ? reduced : reduced - pi;
    if (f > halfPi)
        f = pi - f;
    const std::int32_t sine = QuadrantSine(f, b, c);
    return reduced >= pi ? Low32(-std::int64_t{sine}) : sine;
}

std::int32_t FixCos(std::int32_t x, int b, int c)
{
    b = ClampCount(b, 0, kMaxAngleBits);
    c = ClampCount(c, 0, kMaxResultBits);
    if (UseLibraryTrig())
        return DoubleToFixed(std::cos(FixedToDouble(x, b)), c);

    const std::int64_t reduced = ReduceAngle(x, b);
    const std::int64_t pi = Rescale(kPi28, kMaxAngleBits, b);
    const std::int64_t halfPi = Rescale(kHalfPi28, kMaxAngleBits, b);
    const std::int64_t threeHalfPi = Rescale(kThreeHalfPi28, kMaxAngleBits, b);
    if (reduced >= threeHalfPi)
        return QuadrantSine(reduced - threeHalfPi, b, c);
    if (reduced < halfPi)
        return QuadrantSine(halfPi - reduced, b, c);
    std::int64_t f = reduced - halfPi;
    if (f > halfPi)
        f = pi - f;
    return Low32(-std::int64_t{QuadrantSine(f, b, c)});
}

std::int32_t FixAtan(std::int32_t x, int b, int c)
{
    b = ClampCount(b, 0, kMaxAngleBits);
    c = ClampCount(c, 0, kMaxResultBits);
    if (UseLibraryTrig())
        return DoubleToFixed(std::atan(FixedToDouble(x, b)), c);
    return TableAtan(x, b, c);
}

std::int32_t FixAtan2(std::int32_t y, std::int32_t x, int b, int c)
{
    b = ClampCount(b, 0, kMaxAngleBits);
    c = ClampCount(c, 0, kMaxResultBits);
    if (UseLibraryTrig())
        return DoubleToFixed(std::atan2(FixedToDouble(y, b), FixedToDouble(x, b)), c);

    const std::int64_t halfPi = Rescale(kHalfPi28, kMaxAngleBits, c);
    if (x == 0)
        return Low32(y < 0 ? -halfPi : halfPi);
    // The ratio saturates rather than keep the low 32 bits of a quotient that does not fit:
    // a wrapped ratio of a nearly vertical vector would give an arbitrary angle.
    const std::int64_t exact = (std::int64_t{y} << b) / x;
    const std::int32_t ratio = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(exact, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    std::int64_t angle = TableAtan(ratio, b, c);
    if (x < 0) {
        const std::int64_t pi = Rescale(kPi28, kMaxAngleBits, c);
        angle = y < 0 ? angle - pi : angle + pi;
    }
    return Low32(angle);
}

RealFrac RealCos(Real angle)
{
    return RealFrac{FixCos(angle, 16, 30)};
}

RealFrac RealSin(Real angle)
{
    return RealFrac{FixSin(angle, 16, 30)};
}

Real RealAtan2(Real y, Real x)
{
    return FixAtan2(y, x, 16, 16);
}

Real NormalizeAngle(Real angle)
{
    std::int64_t a = angle;
    if (a > kRealPi)
        a -= ((a - kRealPi + kRealTwoPi - 1) / kRealTwoPi) * kRealTwoPi;
    else if (a < -kRealPi)
        a += ((-kRealPi - a + kRealTwoPi - 1) / kRealTwoPi) * kRealTwoPi;
    return static_cast<Real>(a);
}

/*
 * Paints an EPS into a bitmap by running Ghostscript as a child and reading back the PNG it
 * writes. PaintEpsPreview checks its arguments, finds the program, makes a temporary folder and
 * gives RunInterpreter the arguments with a feeder, which sends the PostScript through SendAll
 * when the interpreter is not given the file by name. The PNG is then read over white and over
 * black to tell painted pixels from background, and packed into BMP rows. The interpreter path and
 * the cancel poll are process-wide settings without a lock, so set them before a paint starts.
 */
#include "exchange/images/EpsPreview.h"

#include "platform/base/ByteOrder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>
#include <thread>

namespace {

std::string& InterpreterSetting()
{
    static std::string program;
    return program;
}

std::function<bool()>& CancelPoll()
{
    static std::function<bool()> poll;
    return poll;
}

bool Cancelled()
{
    // Calling an empty std::function throws, so the poll is tested before it is asked.
    return CancelPoll() && CancelPoll()();
}

bool IsExecutable(const std::string& path)
{
    struct stat st {};
    // Only absolute paths pass, so the program found does not depend on the current folder. The
    // regular-file test keeps out folders, whose execute bit merely lets them be entered.
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string FindInterpreter()
{
    const std::string& set = InterpreterSetting();
    // A program that was set but cannot be run gives an empty result; PATH is not searched in its
    // place.
    if (!set.empty())
        return IsExecutable(set) ? set : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With <= the text after the last colon is tried even when it is empty. For "/a:/b" the pieces
    // start at 0 and 3; start then becomes 6, past the size of 5, and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/gs";
        if (IsExecutable(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

// A folder of our own for the interpreter's output, removed with everything in it.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X in place, hence the writable string. If it fails, path
        // stays empty and PaintEpsPreview stops there.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lceps.XXXXXX";
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

// Sends all of `size` bytes unless the child stops reading or a cancel comes.
enum class Sent { All, Broken, Cancelled };
Sent SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        if (Cancelled())
            return Sent::Cancelled;
        const std::size_t piece = std::min<std::size_t>(size, 64 * 1024);
        // Without MSG_NOSIGNAL, writing to a child that has exited would raise SIGPIPE, which by
        // default ends this whole process. Here send fails instead and the result is Broken. It
        // may also take fewer bytes than offered, so only those taken are counted off.
        const ssize_t n = ::send(fd, data, piece, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Sent::Broken;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return Sent::All;
}

// Runs the interpreter over the PostScript that `feed` sends; the child's exit status, -1 when
// it could not be started, -2 when it was cancelled (and ended).
//
// The interpreter's safe mode still lets a program read, write and delete the files of the
// temporary folder it is told of: the child's TMPDIR and TEMP name `scratch`, a folder of its
// own that goes when the paint is over.
int RunInterpreter(const std::string& program, const std::vector<std::string>& args,
                   const std::string& scratch, const std::function<Sent(int)>& feed)
{
    // The environment and argument arrays are built before fork: in a process with several threads
    // the child may call only async-signal-safe functions until exec, and allocating memory is not
    // among them.
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("TMPDIR=") && !entry.starts_with("TEMP=") &&
            !entry.starts_with("TMP="))
            environment.emplace_back(entry);
    }
    for (const char* name : {"TMPDIR=", "TEMP=", "TMP="})
        environment.push_back(name + scratch);
    std::vector<char*> envp;
    // The pointers lead into the strings of environment, so they are taken only once that vector
    // has stopped growing; a later push_back could move the strings.
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2] = {-1, -1};
    // MSG_NOSIGNAL in SendAll needs a socket, so a pipe would not do. SOCK_CLOEXEC closes both
    // ends at exec, while the copy dup2 makes as descriptor 0 does not inherit the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    // execve returns only on failure; _exit then leaves without running the parent's exit handlers
    // or flushing its copied buffers. PaintEpsPreview sees 127 as any other non-zero status and
    // answers kEpsPreviewParseFailed.
    if (pid == 0) {
        // The child: the socket is its standard input, its own output goes nowhere.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(fds[1], 0);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's copy of the child's end is closed by now, so a send fails once the child is
    // gone. The shutdown after the feed gives the interpreter its end of input.
    const Sent sent = feed(fds[0]);
    ::shutdown(fds[0], SHUT_WR);
    int status = 0;
    // Broken is not a cancel: the interpreter may stop reading early, and its exit status then
    // decides.
    bool cancelled = sent == Sent::Cancelled;
    while (!cancelled) {
        // WNOHANG returns at once, so the cancel poll is asked about every 5 ms while the
        // interpreter paints.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (Cancelled()) {
            cancelled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fds[0]);
    if (cancelled) {
        ::kill(pid, SIGKILL);
        // The killed child must still be waited for, or it would stay behind as a zombie. Once
        // this ends it writes nothing more into the temporary folder.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -2;
    }
    // A child ended by a signal has no exit status; 255 makes it count as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// The palette of an 8-bit preview: a 6 x 6 x 6 colour cube, then greys; entry 255 stays free
// for the background.
void MakePalette(std::uint8_t palette[256][3])
{
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++n) {
                // Colour (r, g, b) lands at index r * 36 + g * 6 + b, which NearestEntry computes
                // again, so the loop order must stay.
                palette[n][0] = static_cast<std::uint8_t>(r * 51);
                palette[n][1] = static_cast<std::uint8_t>(g * 51);
                palette[n][2] = static_cast<std::uint8_t>(b * 51);
            }
    // n starts at 216 here. The greys run from 6 at entry 216 to 248 at entry 254; the cube
    // already holds black and white.
    for (; n < 255; ++n) {
        const auto grey = static_cast<std::uint8_t>((n - 215) * 255 / 40);
        palette[n][0] = palette[n][1] = palette[n][2] = grey;
    }
    // Painted white must not be the background's white.
    for (int i = 0; i < 255; ++i)
        if (palette[i][0] == 255 && palette[i][1] == 255 && palette[i][2] == 255)
            palette[i][0] = palette[i][1] = palette[i][2] = 254;
    palette[255][0] = palette[255][1] = palette[255][2] = 255;
}

std::uint8_t NearestEntry(const std::uint8_t palette[256][3], const std::uint8_t* rgb)
{
    // Adding 25 rounds to the nearest cube level: 127 gives 152 / 51 = 2, 128 gives 153 / 51 = 3.
    const int r = (rgb[0] + 25) / 51, g = (rgb[1] + 25) / 51, b = (rgb[2] + 25) / 51;
    const int cube = r * 36 + g * 6 + b;
    const int cubeError = std::abs(palette[cube][0] - rgb[0]) + std::abs(palette[cube][1] - rgb[1]) +
                          std::abs(palette[cube][2] - rgb[2]);
    int best = cube, bestError = cubeError;
    // Only grey input is compared with the grey ramp. For 128, 128, 128 the cube offers 153 with
    // an error of 75, while entry 235 holds 127 with an error of 3 and wins. Index 255 is never
    // returned, so a painted pixel cannot turn into background.
    if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) {
        for (int i = 216; i < 255; ++i) {
            const int e = 3 * std::abs(palette[i][0] - rgb[0]);
            if (e < bestError)
                best = i, bestError = e;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

void SetEpsInterpreter(const std::string& program)
{
    InterpreterSetting() = program;
}

void SetEpsPreviewCancelPoll(std::function<bool()> poll)
{
    CancelPoll() = std::move(poll);
}

void EpsPreviewBitmap::GetRgb(std::int32_t x, std::int32_t y, std::uint8_t rgb[3]) const
{
    const std::uint8_t* row = dib.data() + PixelOffset() + std::size_t(y) * rowBytes;
    if (depth == 8) {
        // Palette entries and 32-bit pixels are both stored blue first, hence the reversed
        // indexes. The caller must keep x and y inside the bitmap.
        const std::uint8_t* entry = dib.data() + 54 + std::size_t(row[x]) * 4;
        rgb[0] = entry[2], rgb[1] = entry[1], rgb[2] = entry[0];
    } else {
        const std::uint8_t* p = row + std::size_t(x) * 4;
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    }
}

std::uint16_t PaintEpsPreview(const EpsSource& source, const ShortRect& rect,
                              std::uint16_t resolution, std::uint16_t depth, EpsPreviewBitmap* out)
{
    if (depth != 8 && depth != 32)
        return kEpsPreviewBadDepth;
    if (!out || source.path.empty() || resolution == 0)
        return kEpsPreviewNullArgument;
    const std::int32_t width = rect.right - rect.left;
    const std::int32_t height = rect.bottom - rect.top;
    // The negated comparisons also refuse NaN, and an empty box would make the scale divide by
    // zero. The side limit keeps the file at 16384 * 16384 * 4 + 54 = 1073741878 bytes at most,
    // which fits the 32-bit size field.
    if (width <= 0 || height <= 0 || width > kEpsPreviewMaxSide || height > kEpsPreviewMaxSide ||
        !(source.x2 > source.x1) || !(source.y2 > source.y1))
        return kEpsPreviewBadDepth;
    const std::string program = FindInterpreter();
    if (program.empty())
        return kEpsPreviewNoInterpreter;

    std::ifstream file(source.path, std::ios::binary);
    struct stat st {};
    // The length is compared with what remains after the offset, because psOffset + psLength could
    // wrap around. The offset is tested first so that the subtraction cannot go below zero.
    if (!file || ::stat(source.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        source.psOffset > static_cast<std::uint64_t>(st.st_size) ||
        source.psLength > static_cast<std::uint64_t>(st.st_size) - source.psOffset)
        return kEpsPreviewOpenFailed;

    // It lives until the function returns, so each return below also removes the PNG and the
    // scratch folder.
    TempFolder folder;
    if (folder.path.empty())
        return kEpsPreviewOpenFailed;
    const std::string png = folder.path + "/preview.png";
    const std::string scratch = folder.path + "/scratch";
    if (::mkdir(scratch.c_str(), 0700) != 0)
        return kEpsPreviewOpenFailed;
    // The page is the bitmap; the bounding box is scaled onto it. An EPS may not show its page
    // itself, and what it defines goes with the save.
    const double pageW = width * 72.0 / resolution;
    const double pageH = height * 72.0 / resolution;
    // What the program defines stays in its dictionaries; the page it paints is shown by the
    // interpreter's own showpage, whatever it left on its stacks.
    const std::string prolog = "/showpage {} def /setpagedevice {pop} def " +
                               Number(pageW / (source.x2 - source.x1)) + " " +
                               Number(pageH / (source.y2 - source.y1)) + " scale " +
                               Number(-source.x1) + " " + Number(-source.y1) + " translate";
    // Fetched from systemdict because the prolog hides showpage behind an empty procedure; a plain
    // call would run that one and put out no page.
    const std::string epilog = "systemdict /showpage get exec";
    std::vector<std::string> args = {
        "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT",
        "-r" + std::to_string(resolution),
        "-g" + std::to_string(width) + "x" + std::to_string(height),
        "-sDEVICE=pngalpha", "-sOutputFile=" + png};
    // A file that is all PostScript is read by the interpreter itself (several times faster
    // than through its standard input); the PostScript section of a file with a binary header
    // is handed over on the standard input.
    const bool whole = source.psOffset == 0 &&
                       source.psLength == static_cast<std::uint64_t>(st.st_size);
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(source.path, ec).string();
    if (whole && !ec) {
        // -f ends the PostScript that follows -c. An absolute path starts with a slash, so a file
        // name beginning with a dash is not taken for an option.
        args.insert(args.end(), {"-c", prolog, "-f", absolute, "-c", epilog});
    } else {
        args.push_back("-");
    }
    const int status = RunInterpreter(program, args, scratch, [&](int fd) {
        if (whole && !ec)
            return Sent::All;
        const std::string head = prolog + "\n";
        if (Sent s = SendAll(fd, head.data(), head.size()); s != Sent::All)
            return s;
        file.seekg(static_cast<std::streamoff>(source.psOffset));
        std::vector<char> buffer(256 * 1024);
        std::uint64_t left = source.psLength;
        while (left > 0) {
            const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
            file.read(buffer.data(), want);
            const std::streamsize got = file.gcount();
            // A file that became shorter after the size check ends the loop here, which would
            // otherwise never finish.
            if (got <= 0)
                break;
            if (Sent s = SendAll(fd, buffer.data(), static_cast<std::size_t>(got)); s != Sent::All)
                return s;
            left -= static_cast<std::uint64_t>(got);
        }
        // The leading line break keeps the epilog from running into the section's last token, or
        // into a closing comment that has no line end.
        const std::string tail = "\n" + epilog + "\n";
        return SendAll(fd, tail.data(), tail.size());
    });
    if (status == -2)
        return kEpsPreviewCancelled;
    if (status == -1)
        return kEpsPreviewNoInterpreter;
    if (status != 0)
        return kEpsPreviewParseFailed;

    // Alpha not 0 marks a painted pixel: composited over white and over black, an unpainted
    // pixel is the fill itself, a painted one is its colour both times.
    lc::image::Image overWhite, overBlack;
    lc::image::ReadOptions white;
    lc::image::ReadOptions black;
    black.fill[0] = black.fill[1] = black.fill[2] = 0;
    if (lc::image::ReadImageFile(png, white, &overWhite) != lc::kNoErr ||
        lc::image::ReadImageFile(png, black, &overBlack) != lc::kNoErr ||
        overWhite.mode != lc::image::PixelMode::Rgb || overBlack.mode != lc::image::PixelMode::Rgb ||
        overWhite.width != width || overWhite.height != height ||
        overBlack.pixels.size() != overWhite.pixels.size())
        return kEpsPreviewParseFailed;

    EpsPreviewBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.depth = depth;
    // Rows at 8 bits are padded to a multiple of four bytes, as BMP demands: a width of 5 gives 8.
    bmp.rowBytes = depth == 8 ? (static_cast<std::uint32_t>(width) + 3u) & ~3u
                              : static_cast<std::uint32_t>(width) * 4u;
    const std::uint32_t offset = bmp.PixelOffset();
    const std::uint64_t total = std::uint64_t{bmp.rowBytes} * static_cast<std::uint32_t>(height) + offset;
    try {
        // Filling with 255 makes every pixel background in advance: palette entry 255 at 8 bits,
        // white at 32. The memset then clears only header and palette, so fields not written
        // below, such as the compression, are 0.
        bmp.dib.assign(static_cast<std::size_t>(total), 255);
    } catch (const std::bad_alloc&) {
        return kEpsPreviewNoMemory;
    }
    std::uint8_t* d = bmp.dib.data();
    std::memset(d, 0, offset);
    d[0] = 'B';
    d[1] = 'M';
    lc::StoreLE32(d + 2, static_cast<std::uint32_t>(total));
    lc::StoreLE32(d + 10, offset);
    lc::StoreLE32(d + 14, 40);
    lc::StoreLE32(d + 18, static_cast<std::uint32_t>(width));
    lc::StoreLE32(d + 22, static_cast<std::uint32_t>(-height));   // rows from the top
    lc::StoreLE16(d + 26, 1);
    lc::StoreLE16(d + 28, depth);
    // Inches per metre: 72 pixels per inch give 2834.64, stored as 2835.
    const auto perMetre = static_cast<std::uint32_t>(std::lround(resolution * 39.37));
    lc::StoreLE32(d + 38, perMetre);
    lc::StoreLE32(d + 42, perMetre);
    std::uint8_t palette[256][3];
    MakePalette(palette);
    if (depth == 8)
        for (int i = 0; i < 256; ++i) {
            d[54 + i * 4] = palette[i][2];
            d[55 + i * 4] = palette[i][1];
            d[56 + i * 4] = palette[i][0];
        }
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = d + offset + std::size_t(y) * bmp.rowBytes;
        const std::uint8_t* w = overWhite.pixels.data() + std::size_t(y) * width * 3;
        const std::uint8_t* b = overBlack.pixels.data() + std::size_t(y) * width * 3;
        for (std::int32_t x = 0; x < width; ++x, w += 3, b += 3) {
            // Half-transparent white is 255 over white but about 128 over black, so it counts as
            // painted; the reading over white alone would lose it to the background.
            const bool unpainted = w[0] == 255 && w[1] == 255 && w[2] == 255 && b[0] == 0 &&
                                   b[1] == 0 && b[2] == 0;
            if (unpainted)
                continue;   // stays 255: the background
            // Only the 32-bit branch needs this. At 8 bits NearestEntry gives white the cube's
            // last entry, 215, which MakePalette has set to 254.
            const bool pureWhite = w[0] == 255 && w[1] == 255 && w[2] == 255;
            if (depth == 8) {
                row[x] = NearestEntry(palette, w);
            } else {
                std::uint8_t* p = row + std::size_t(x) * 4;
                p[0] = pureWhite ? 254 : w[2];
                p[1] = pureWhite ? 254 : w[1];
                p[2] = pureWhite ? 254 : w[0];
                p[3] = 0;
            }
        }
    }
    *out = std::move(bmp);
    return 0;
}

lc::image::Image EpsPreviewImage(const EpsPreviewBitmap& bitmap)
{
    lc::image::Image image;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.resize(std::size_t(bitmap.width) * bitmap.height * 3);
    // GetRgb resolves both depths, so the background arrives as 255 and painted white as 254.
    for (std::int32_t y = 0; y < bitmap.height; ++y)
        for (std::int32_t x = 0; x < bitmap.width; ++x)
            bitmap.GetRgb(x, y, image.pixels.data() + (std::size_t(y) * bitmap.width + x) * 3);
    return image;
}

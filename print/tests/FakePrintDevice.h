// A print device for tests: it keeps what it is sent and follows a script of short writes,
// failures and a cancel, so that the job's handling of each can be seen.
#pragma once

#include "print/PrintDevice.h"

#include <cstring>
#include <string>

struct FakeDeviceScript {
    int shortAtBlock = -1;        // this block (from 0) is taken only in half, with no code
    int failAtBlock = -1;         // this block answers failCode and takes nothing
    lc::ErrCode failCode = kErrSpoolerGeneral;
    int cancelAfterPages = -1;    // cancels once this many "showpage" have been sent
    lc::ErrCode startCode = 0;    // the answer of starting the document
    bool drawingOnly = false;     // a device that takes no PostScript
};

struct FakeDeviceLog {
    std::string bytes;
    std::string document;         // "start TITLE;end CODE;"
    std::string sides;            // the sides the document started with
    int blocks = 0;
};

inline FakeDeviceScript& FakeScript()
{
    static FakeDeviceScript script;
    return script;
}

inline FakeDeviceLog& FakeLog()
{
    static FakeDeviceLog log;
    return log;
}

class FakePrintDevice final : public PrintDevice {
public:
    bool SupportsEscape(std::int32_t escape) const override
    {
        return !FakeScript().drawingOnly &&
               (escape == kEscapeOpenChannel || escape == kEscapeDownloadHeader ||
                escape == kEscapeCloseChannel || escape == kEscapePostScriptPassthrough);
    }
    std::string_view Technology() const override
    {
        return FakeScript().drawingOnly ? "" : "PostScript";
    }
    void Resolution(std::int16_t* x, std::int16_t* y) const override { *x = *y = 600; }
    lc::ErrCode Send(const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken) override
    {
        const int block = FakeLog().blocks++;
        *taken = 0;
        if (block == FakeScript().failAtBlock)
            return FakeScript().failCode;
        *taken = block == FakeScript().shortAtBlock ? static_cast<std::uint16_t>(count / 2)
                                                    : count;
        FakeLog().bytes.append(reinterpret_cast<const char*>(data), *taken);
        return lc::kNoErr;
    }
    void TakeSides(const char* sides) override { FakeLog().sides = sides; }
    lc::ErrCode StartDocument(const char* title) override
    {
        FakeLog().document += std::string("start ") + title + ";";
        return FakeScript().startCode;
    }
    lc::ErrCode EndDocument(lc::ErrCode result) override
    {
        FakeLog().document += "end " + std::to_string(result) + ";";
        return lc::kNoErr;
    }
    bool CancelRequested() const override
    {
        if (FakeScript().cancelAfterPages < 0)
            return false;
        int pages = 0;
        for (std::size_t at = FakeLog().bytes.find("showpage"); at != std::string::npos;
             at = FakeLog().bytes.find("showpage", at + 1))
            ++pages;
        return pages >= FakeScript().cancelAfterPages;
    }
};

// The source that opens the fake for the device name "Fake".
inline lc::ErrCode OpenFakeDevice(const PRINTERDEV& printer, std::unique_ptr<PrintDevice>* device)
{
    if (std::strcmp(printer.device, "Fake") != 0)
        return kErrUnknownPrinter;
    *device = std::make_unique<FakePrintDevice>();
    return lc::kNoErr;
}

inline PRINTERDEV FakePrinter()
{
    PRINTERDEV p{};
    std::strcpy(p.device, "Fake");
    std::strcpy(p.driver, "PostScript");
    std::strcpy(p.port, "fake:");
    return p;
}

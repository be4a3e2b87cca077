// The colour table the fuzz targets of store/ register in place of the colour folder: custom
// layer colours reduced to bytes by their high bytes, and an engine that can always be used,
// takes any settings block, has none to give and changes no colour.
#pragma once

#include "store/AppDefaults.h"
#include "store/services/ColorServices.h"

#include <cstdint>

// Builds a colour table whose lambdas capture nothing and keep no state, so their answers depend
// on their arguments alone. Both fuzz targets pass the table to RegisterServices before they read
// their first input. An entry that reports success either does nothing or writes a fixed or
// directly computed result, while one that has nothing to hand over returns kErrRefused.
inline ColorServices FuzzColorServices()
{
    ColorServices color{};
    // Keeps the high byte without rounding, so 0x12FF becomes 0x12. out must have room for four
    // bytes, the last of which is set to 0.
    color.rgbTo8Bit = [](std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                         std::uint16_t blue) {
        out[0] = static_cast<std::uint8_t>(red >> 8);
        out[1] = static_cast<std::uint8_t>(green >> 8);
        out[2] = static_cast<std::uint8_t>(blue >> 8);
        out[3] = 0;
    };
    color.releaseGraphicColors = [](SEGMENT*) {};
    color.addGraphicColors = [](const SEGMENT*) { return lc::kNoErr; };
    color.releaseEngineHandle = [](std::uint32_t, std::uint32_t) {};
    color.checkColorEngine = [] { return lc::kNoErr; };
    color.adoptEngineSettings = [] { return lc::kNoErr; };
    // The handle is left unwritten, so a caller may not use it after the refusal.
    color.flattenColorSettings = [](HGLOBAL*) { return lc::kErrRefused; };
    color.installColorSettings = [](const std::uint8_t*, std::uint32_t) { return lc::kNoErr; };
    color.mergeEngineInks = [](HSTORELIST) { return lc::kNoErr; };
    color.setColorEngineValue = [](std::uint8_t*, std::int16_t) { return lc::kNoErr; };
    // The one entry bound to a named function instead of a lambda written here.
    color.duplicateColorArray = &BuildColorNameArray;
    color.reloadColorList = [](HSTORELIST) { return lc::kNoErr; };
    color.bindLayersPalette = [](HSTORE, std::int16_t) {};
    color.releaseCmsProfile = [](std::uint32_t) {};
    color.setCmsProfile = [](std::uint32_t) {};
    // A length of 0 with success tells the caller there is no data, which fits readCmsData leaving
    // its buffer untouched.
    color.cmsDataSize = [](std::uint32_t, std::uint32_t* size) {
        *size = 0;
        return lc::kNoErr;
    };
    color.readCmsData = [](std::uint32_t, std::uint8_t*, std::uint32_t) { return lc::kNoErr; };
    // Drops the bytes and still reports success; the handle is set to 0 so the caller never reads
    // an unset one.
    color.writeCmsData = [](const std::uint8_t*, std::uint32_t, std::uint32_t* handle) {
        *handle = 0;
        return lc::kNoErr;
    };
    color.releaseCmsData = [](std::uint32_t, std::uint32_t) {};
    color.getColorRGB = [](std::int16_t, std::int16_t, std::uint32_t* out) {
        *out = 0;
        return lc::kNoErr;
    };
    color.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
    color.inkSetupTrapLimit = [] { return std::int32_t{0}; };
    // Leaves the OutputColor unwritten, so the returned code has to be looked at first.
    color.loadOutputColor = [](std::int16_t, OutputColor*) { return lc::kErrRefused; };
    color.getCmsState = [](std::int16_t* on) {
        *on = 0;
        return lc::kNoErr;
    };
    color.setCmsState = [](std::int16_t) { return lc::kNoErr; };
    color.checkColorName = [](char*, bool, bool) { return lc::kNoErr; };
    return color;
}

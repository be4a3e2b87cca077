// The constant description of each of the 44 effects: its parameter table, its build and the
// slot each parameter takes its range from. An effect source takes its three constants from
// here without copying them:
//
//   namespace lc::shell {
//   const ParameterTable kParameterTable = lc::effects::kGurvesta.table;
//   const BuildKind kBuildKind = lc::effects::kGurvesta.build;
//   const ParameterSlots kParameterSlots = lc::effects::kGurvesta.slots;
//   }
//
// (all constant-initialised: no code runs when a library loads). The ranges are (min, max,
// default); a slot that serves no parameter keeps the range recorded for it, or (0, 0, 0)
// where none was. The texture build reads its keys in its own hooks; its table names its two
// slider keys all the same.
#pragma once

#include "filters/shell/EffectHooks.h"
#include "platform/filterhost/FilterInterface.h"

namespace lc::effects {

// Holds the three constants of one effect together because they must agree: build tells which rows
// of table matter, and slots tells which range belongs to which parameter. For kGurvesta,
// parameter 1 is "ImgB" and slots is kSlotsBAC, so its range is slotB, 0..50 with default 25, and
// not slotA. The definitions below use designated initialisers, which have to follow the order of
// declaration, so moving a member here stops them compiling. A member added without an initialiser
// in a definition would be value-initialised there without an error.
struct EffectDefinition {
    // The counts have to match the keys. scriptedCount is the number of keys that are not 0, and
    // sliderCount is the same number, less one in a combo build. There the keys run parameter 1,
    // 3, 2, so that the sliders come first. comboCount covers the combo parameter's range from 0
    // to its maximum: kTalvesk has "Tlvt" 0..9 and so 10 combo keys. comboTypeKey may differ from
    // the parameter's key, as in kTundelo with "SDir" and "StrD". Ranges hold a negative minimum
    // in 16-bit form: kFebrast's 65512 is 65536 - 24, that is -24.
    shell::ParameterTable table;
    // Has to fit the table beside it. In the definitions below, Combo goes with rowTwoFlag 1, a
    // filled comboKeys list and two sliders out of three parameters. SlidersOnly goes with
    // rowTwoFlag 0, no combo keys and a slider for each key. Texture looks like SlidersOnly but
    // has a textureSliderCount above 0, which is 1 for kFurnelo and 2 for the other three.
    // Changing an effect's build therefore means changing those table fields as well.
    shell::BuildKind build;
    // Goes by parameter number, not by position in keys, and the two differ in a combo build.
    // kPesquin shows both at once: its keys are "HlSz", "Cntr", "ScrT", which are parameters 1, 3
    // and 2, and its slots are kSlotsBAC. Parameter 1 "HlSz" takes slotB, 1..12; parameter 2
    // "ScrT" takes slotA, 0..2; parameter 3 "Cntr" takes slotC, 0..50. Swapping kSlotsABC and
    // kSlotsBAC still compiles, but gives the first two parameters each other's limits and
    // defaults.
    shell::ParameterSlots slots;
};

// The texture ranges every effect carries; only the texture build reads them.
inline constexpr shell::ParameterRange kTextureTypeRange{1, 5, 3};
// Like the other texture ranges here, this one value goes into the table of all 44 effects, so
// changing it changes every table at once. An effect that needs a different range has to name its
// own in its definition. The default of 100 lies inside the limits, but not midway between them.
inline constexpr shell::ParameterRange kScalingRange{50, 200, 100};
// Separate from the "Rlf " parameter that some effects have of their own. kLumisk, for example,
// takes that one from slotB as 0..25 with default 8, while its table still carries this range of
// 0..50 with default 4. Changing one does not affect the other.
inline constexpr shell::ParameterRange kReliefRange{0, 50, 4};
// A switch written as a range: 0 and 1 are its only whole values, and it starts at 0.
inline constexpr shell::ParameterRange kInvertRange{0, 1, 0};
// Eight values counted from 1, with 5 as the default. The light parameters "LghP" of kDemuvik and
// "LghD" of kDovanit also have eight values, but those run 0..7 because they count through a list
// of combo keys. A number from one scale must not be used on the other without allowing for that:
// 0 is valid there and out of range here, and 8 is the reverse.
inline constexpr shell::ParameterRange kLightDirectionRange{1, 8, 5};

// The effect number of an effect whose table number was never recorded: any value but 19,
// the one number that refuses grey images.
inline constexpr int32_t kNoEffectNumber = 0;

using lc::filter::FourCc;

// belvoni: 1 "StrL" 0..40 (6); 2 "StDt" 1..20 (4); parameter 3 unused.
inline constexpr EffectDefinition kBelvoni{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 20, 4},
        .slotB = {0, 40, 6},
        .slotC = {1, 5, 1},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 2,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("StrL"), FourCc("StDt"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::Texture,
    .slots = shell::kSlotsBAC,
};

// kestrom: 1 "BrsS" 0..40 (6); 2 "TxtC" 0..40 (16); parameter 3 unused.
inline constexpr EffectDefinition kKestrom{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 40, 16},
        .slotB = {0, 40, 6},
        .slotC = {0, 25, 10},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 2,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("BrsS"), FourCc("TxtC"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::Texture,
    .slots = shell::kSlotsBAC,
};

// milvado: 1 "FrgL" 1..15 (11); 2 "BckL" 1..15 (7); parameter 3 unused.
inline constexpr EffectDefinition kMilvado{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 15, 7},
        .slotB = {1, 15, 11},
        .slotC = {1, 15, 5},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 2,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("FrgL"), FourCc("BckL"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::Texture,
    .slots = shell::kSlotsBAC,
};

// furnelo: 1 "Dstr" 0..20 (5); 2 "Smth" 1..15 (3); parameter 3 unused.
inline constexpr EffectDefinition kFurnelo{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 5},
        .slotB = {1, 15, 3},
        .slotC = {0, 10, 0},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 1,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("Dstr"), FourCc("Smth"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::Texture,
    .slots = shell::kSlotsABC,
};

// pelidra: 1 "NmbL" 2..8 (4); 2 "EdgS" 0..10 (4); 3 "EdgF" 1..3 (2).
inline constexpr EffectDefinition kPelidra{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {2, 8, 4},
        .slotB = {0, 10, 4},
        .slotC = {1, 3, 2},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("NmbL"), FourCc("EdgS"), FourCc("EdgF")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// nostiva: 1 "BrsD" 1..14 (9); 2 "ShdI" 0..10 (1); 3 "Txtr" 1..3 (1).
inline constexpr EffectDefinition kNostiva{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 14, 9},
        .slotB = {0, 10, 1},
        .slotC = {1, 3, 1},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("BrsD"), FourCc("ShdI"), FourCc("Txtr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// ombelin: 1 "CrcS" 2..100 (15); 2 "CrcD" 0..10 (6); 3 "CrcB" 0..10 (9).
inline constexpr EffectDefinition kOmbelin{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {2, 100, 15},
        .slotB = {0, 10, 6},
        .slotC = {0, 10, 9},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("CrcS"), FourCc("CrcD"), FourCc("CrcB")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// talvesk: 1 "Intn" 0..100 (40); 2 "Tlvt" 0..9 (0); 3 "Cntr" 0..100 (50).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "Tlvt".
inline constexpr EffectDefinition kTalvesk{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 100, 40},
        .slotB = {0, 9, 0},
        .slotC = {0, 100, 50},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("Intn"), FourCc("Cntr"), FourCc("Tlvt")},
        .comboKeys = {FourCc("TlvR"), FourCc("GrSf"), FourCc("GrSr"), FourCc("TlvC"), FourCc("GrCn"), FourCc("TlvE"), FourCc("GrSt"), FourCc("TlvH"), FourCc("TlvV"), FourCc("GrSp")},
        .comboCount = 10,
        .comboTypeKey = FourCc("Tlvt"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// zerindo: 1 "TlSz" 2..100 (12); 2 "GrtW" 1..15 (3); 3 "LghG" 0..10 (9).
inline constexpr EffectDefinition kZerindo{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {2, 100, 12},
        .slotB = {1, 15, 3},
        .slotC = {0, 10, 9},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("TlSz"), FourCc("GrtW"), FourCc("LghG")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// halvimo: 1 "BrsS" 0..10 (2); 2 "BrsD" 0..10 (8); 3 "Txtr" 1..3 (1).
inline constexpr EffectDefinition kHalvimo{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 2},
        .slotB = {0, 10, 8},
        .slotC = {1, 3, 1},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("BrsS"), FourCc("BrsD"), FourCc("Txtr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// strumvel: 1 "Pncl" 1..24 (4); 2 "StrP" 0..15 (8); 3 "PprB" 0..50 (25).
inline constexpr EffectDefinition kStrumvel{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 24, 4},
        .slotB = {0, 15, 8},
        .slotC = {0, 50, 25},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("Pncl"), FourCc("StrP"), FourCc("PprB")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// dabrenko: 1 "StrL" 1..50 (4); 2 "DrkI" 0..50 (20); 3 "LghI" 0..50 (10).
inline constexpr EffectDefinition kDabrenko{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 50, 4},
        .slotB = {0, 50, 20},
        .slotC = {0, 50, 10},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("StrL"), FourCc("DrkI"), FourCc("LghI")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// lumisk: 1 "SqrS" 0..10 (4); 2 "Rlf " 0..25 (8); parameter 3 unused.
inline constexpr EffectDefinition kLumisk{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 4},
        .slotB = {0, 25, 8},
        .slotC = {0, 0, 0},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("SqrS"), FourCc("Rlf "), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// yelvonti: 1 "Blnc" 0..10 (5); 2 "BlcI" 0..10 (6); 3 "WhtI" 0..10 (2).
inline constexpr EffectDefinition kYelvonti{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 5},
        .slotB = {0, 10, 6},
        .slotC = {0, 10, 2},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("Blnc"), FourCc("BlcI"), FourCc("WhtI")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// karudel: 1 "BrsS" 0..10 (2); 2 "Dfnt" 0..25 (12); 3 "Smth" 1..15 (5).
inline constexpr EffectDefinition kKarudel{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 2},
        .slotB = {0, 25, 12},
        .slotC = {1, 15, 5},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 14,
        .keys = {FourCc("BrsS"), FourCc("Dfnt"), FourCc("Smth")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// mevolin: 1 "StrL" 3..50 (9); 2 "Shrp" 0..20 (6); 3 "Strg" 1..3 (1).
inline constexpr EffectDefinition kMevolin{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {3, 50, 9},
        .slotB = {0, 20, 6},
        .slotC = {1, 3, 1},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 5,
        .keys = {FourCc("StrL"), FourCc("Shrp"), FourCc("Strg")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// selkano: 1 "BrsS" 0..10 (2); 2 "BrsD" 0..10 (8); 3 "Txtr" 1..3 (1).
inline constexpr EffectDefinition kSelkano{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 2},
        .slotB = {0, 10, 8},
        .slotC = {1, 3, 1},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 6,
        .keys = {FourCc("BrsS"), FourCc("BrsD"), FourCc("Txtr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// partevo: 1 "StrW" 3..15 (10); 2 "StrP" 0..15 (2); 3 "Cntr" 0..40 (16).
inline constexpr EffectDefinition kPartevo{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {3, 15, 10},
        .slotB = {0, 15, 2},
        .slotC = {0, 40, 16},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 15,
        .keys = {FourCc("StrW"), FourCc("StrP"), FourCc("Cntr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// kindolu: 1 "FbrL" 3..50 (15); 2 "Brgh" 0..100 (60); 3 "Cntr" 0..100 (80).
inline constexpr EffectDefinition kKindolu{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {3, 50, 15},
        .slotB = {0, 100, 60},
        .slotC = {0, 100, 80},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 2,
        .keys = {FourCc("FbrL"), FourCc("Brgh"), FourCc("Cntr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// brevasto: 1 "ChrA" 0..20 (6); 2 "ChlA" 0..20 (6); 3 "StrP" 0..5 (1).
inline constexpr EffectDefinition kBrevasto{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 6},
        .slotB = {0, 20, 6},
        .slotC = {0, 5, 1},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 1,
        .keys = {FourCc("ChrA"), FourCc("ChlA"), FourCc("StrP")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// hostima: 1 "RplS" 1..15 (9); 2 "RplM" 0..20 (9); parameter 3 unused.
inline constexpr EffectDefinition kHostima{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 15, 9},
        .slotB = {0, 20, 9},
        .slotC = {0, 100, 50},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 13,
        .keys = {FourCc("RplS"), FourCc("RplM"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// movanek: 1 "Dnst" 0..50 (12); 2 "BlcL" 0..50 (40); 3 "WhtL" 0..50 (5).
inline constexpr EffectDefinition kMovanek{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 50, 12},
        .slotB = {0, 50, 40},
        .slotC = {0, 50, 5},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 12,
        .keys = {FourCc("Dnst"), FourCc("BlcL"), FourCc("WhtL")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// lindamu: 1 "EdgT" 0..10 (2); 2 "EdgI" 0..10 (1); 3 "Pstr" 0..6 (2).
inline constexpr EffectDefinition kLindamu{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 2},
        .slotB = {0, 10, 1},
        .slotC = {0, 6, 2},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 12,
        .keys = {FourCc("EdgT"), FourCc("EdgI"), FourCc("Pstr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// gurvesta: 1 "ImgB" 0..50 (25); 2 "Grns" 0..20 (10); 3 "Rlf " 0..25 (11).
inline constexpr EffectDefinition kGurvesta{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 10},
        .slotB = {0, 50, 25},
        .slotC = {0, 25, 11},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 8,
        .keys = {FourCc("ImgB"), FourCc("Grns"), FourCc("Rlf ")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsBAC,
};

// tepolim: 1 "ChAm" 1..7 (1); 2 "Dtl " 0..5 (5); 3 "LgDr" 0..100 (50).
inline constexpr EffectDefinition kTepolim{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 7, 1},
        .slotB = {0, 5, 5},
        .slotC = {0, 100, 50},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 2,
        .keys = {FourCc("ChAm"), FourCc("Dtl "), FourCc("LgDr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// ivorund: 1 "StrS" 1..50 (25); 2 "StDt" 1..3 (3); 3 "Sftn" 0..10 (0).
inline constexpr EffectDefinition kIvorund{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 3, 3},
        .slotB = {1, 50, 25},
        .slotC = {0, 10, 0},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 9,
        .keys = {FourCc("StrS"), FourCc("StDt"), FourCc("Sftn")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsBAC,
};

// demuvik: 1 "ImgB" 0..50 (20); 2 "LghP" 0..7 (4); 3 "Smth" 1..15 (2).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "LghP".
inline constexpr EffectDefinition kDemuvik{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 50, 20},
        .slotB = {0, 7, 4},
        .slotC = {1, 15, 2},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = 10,
        .keys = {FourCc("ImgB"), FourCc("Smth"), FourCc("LghP")},
        .comboKeys = {FourCc("LPBt"), FourCc("LPBL"), FourCc("LPLf"), FourCc("LPTL"), FourCc("LPTp"), FourCc("LPTR"), FourCc("LPRg"), FourCc("LPBr")},
        .comboCount = 8,
        .comboTypeKey = FourCc("LghP"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// zolvime: 1 "EdgW" 1..14 (2); 2 "EdgB" 0..50 (38); 3 "Smth" 1..15 (5).
inline constexpr EffectDefinition kZolvime{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 14, 2},
        .slotB = {0, 50, 38},
        .slotC = {1, 15, 5},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 1,
        .keys = {FourCc("EdgW"), FourCc("EdgB"), FourCc("Smth")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// febrast: 1 "Sz  " -24..24 (5); 2 "Brgh" 0..50 (15); parameter 3 unused.
inline constexpr EffectDefinition kFebrast{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {65512, 24, 5},
        .slotB = {0, 50, 15},
        .slotC = {0, 50, 1},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 8,
        .keys = {FourCc("Sz  "), FourCc("Brgh"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// morvitek: 1 "DrcB" 0..100 (50); 2 "StrL" 3..50 (15); 3 "Shrp" 0..10 (3).
inline constexpr EffectDefinition kMorvitek{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 100, 50},
        .slotB = {3, 50, 15},
        .slotC = {0, 10, 3},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 2,
        .keys = {FourCc("DrcB"), FourCc("StrL"), FourCc("Shrp")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// eldravun: 1 "StrL" 0..10 (2); 2 "HghA" 0..20 (0); 3 "Intn" 0..10 (10).
inline constexpr EffectDefinition kEldravun{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 2},
        .slotB = {0, 20, 0},
        .slotC = {0, 10, 10},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 14,
        .keys = {FourCc("StrL"), FourCc("HghA"), FourCc("Intn")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// wasolin: 1 "Dtl " 0..10 (4); 2 "Smth" 0..10 (7); parameter 3 unused.
inline constexpr EffectDefinition kWasolin{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 10, 4},
        .slotB = {0, 10, 7},
        .slotC = {0, 10, 5},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 3,
        .keys = {FourCc("Dtl "), FourCc("Smth"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// nuderak: 1 "HghS" 0..20 (15); 2 "Dtl " 1..15 (9); 3 "Smth" 1..15 (7).
inline constexpr EffectDefinition kNuderak{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 15},
        .slotB = {1, 15, 9},
        .slotC = {1, 15, 7},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 11,
        .keys = {FourCc("HghS"), FourCc("Dtl "), FourCc("Smth")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// kolvest: 1 "Sz  " 1..50 (8); 2 "BrsT" 0..5 (0); 3 "Shrp" 0..40 (7).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "BrsT".
inline constexpr EffectDefinition kKolvest{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 50, 8},
        .slotB = {0, 5, 0},
        .slotC = {0, 40, 7},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = 9,
        .keys = {FourCc("Sz  "), FourCc("Shrp"), FourCc("BrsT")},
        .comboKeys = {FourCc("BrSm"), FourCc("BrsL"), FourCc("BrDR"), FourCc("BrsW"), FourCc("BrbW"), FourCc("BrSp")},
        .comboCount = 6,
        .comboTypeKey = FourCc("BrsT"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// sabrunt: 1 "EdgW" 1..14 (2); 2 "EdgB" 0..20 (6); 3 "Smth" 1..15 (5).
inline constexpr EffectDefinition kSabrunt{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 14, 2},
        .slotB = {0, 20, 6},
        .slotC = {1, 15, 5},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 6,
        .keys = {FourCc("EdgW"), FourCc("EdgB"), FourCc("Smth")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// virmala: 1 "ImgB" 0..50 (25); 2 "Smth" 1..15 (11); 3 "Cntr" 1..25 (17).
inline constexpr EffectDefinition kVirmala{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 50, 25},
        .slotB = {1, 15, 11},
        .slotC = {1, 25, 17},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 16,
        .keys = {FourCc("ImgB"), FourCc("Smth"), FourCc("Cntr")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// pesquin: 1 "HlSz" 1..12 (1); 2 "ScrT" 0..2 (1); 3 "Cntr" 0..50 (5).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "ScrT".
inline constexpr EffectDefinition kPesquin{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 2, 1},
        .slotB = {1, 12, 1},
        .slotC = {0, 50, 5},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = 1,
        .keys = {FourCc("HlSz"), FourCc("Cntr"), FourCc("ScrT")},
        .comboKeys = {FourCc("ScrC"), FourCc("ScrD"), FourCc("ScrL")},
        .comboCount = 3,
        .comboTypeKey = FourCc("ScrT"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsBAC,
};

// dovanit: 1 "Dtl " 1..15 (13); 2 "LghD" 0..7 (0); 3 "Smth" 1..15 (3).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "LghD".
inline constexpr EffectDefinition kDovanit{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 15, 13},
        .slotB = {0, 7, 0},
        .slotC = {1, 15, 3},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = 3,
        .keys = {FourCc("Dtl "), FourCc("Smth"), FourCc("LghD")},
        .comboKeys = {FourCc("LDBt"), FourCc("LDBL"), FourCc("LDLf"), FourCc("LDTL"), FourCc("LDTp"), FourCc("LDTR"), FourCc("LDRg"), FourCc("LDBR")},
        .comboCount = 8,
        .comboTypeKey = FourCc("LghD"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// kalvuro: 1 "Grns" 0..10 (6); 2 "GlwA" 0..20 (10); 3 "ClrA" 0..20 (15).
inline constexpr EffectDefinition kKalvuro{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 10},
        .slotB = {0, 10, 6},
        .slotC = {0, 20, 15},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 5,
        .keys = {FourCc("Grns"), FourCc("GlwA"), FourCc("ClrA")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsBAC,
};

// obirvan: 1 "SprR" 0..25 (10); 2 "Smth" 1..15 (5); parameter 3 unused.
inline constexpr EffectDefinition kObirvan{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 25, 10},
        .slotB = {1, 15, 5},
        .slotC = {0, 10, 5},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 15,
        .keys = {FourCc("SprR"), FourCc("Smth"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// tundelo: 1 "StrL" 1..15 (15); 2 "SDir" 0..3 (0); 3 "LgDr" 0..100 (50).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "StrD".
inline constexpr EffectDefinition kTundelo{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 15, 15},
        .slotB = {0, 3, 0},
        .slotC = {0, 100, 50},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = kNoEffectNumber,
        .keys = {FourCc("StrL"), FourCc("LgDr"), FourCc("SDir")},
        .comboKeys = {FourCc("SDRD"), FourCc("SDHz"), FourCc("SDLD"), FourCc("SDVt")},
        .comboCount = 4,
        .comboTypeKey = FourCc("StrD"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// jorvasil: 1 "StrL" 0..20 (12); 2 "SDir" 0..3 (0); 3 "SprR" 0..25 (7).
// Keys: the two sliders, then the combo (parameter 2) as an enumeration "StrD".
inline constexpr EffectDefinition kJorvasil{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 12},
        .slotB = {0, 3, 0},
        .slotC = {0, 25, 7},
        .scriptedCount = 3,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 1,
        .effectNumber = 13,
        .keys = {FourCc("StrL"), FourCc("SprR"), FourCc("SDir")},
        .comboKeys = {FourCc("SDRD"), FourCc("SDHz"), FourCc("SDLD"), FourCc("SDVt")},
        .comboCount = 4,
        .comboTypeKey = FourCc("StrD"),
    },
    .build = shell::BuildKind::Combo,
    .slots = shell::kSlotsABC,
};

// rindovel: 1 "Dtl " 1..24 (7); 2 "Drkn" 1..50 (8); parameter 3 unused.
inline constexpr EffectDefinition kRindovel{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {1, 24, 7},
        .slotB = {1, 50, 8},
        .slotC = {0, 0, 0},
        .scriptedCount = 2,
        .sliderCount = 2,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 11,
        .keys = {FourCc("Dtl "), FourCc("Drkn"), 0},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

// sontavel: 1 "Grn " 0..20 (4); 2 "HghA" 0..20 (0); 3 "Intn" 0..10 (10).
inline constexpr EffectDefinition kSontavel{
    .table = {
        .textureType = kTextureTypeRange,
        .scaling = kScalingRange,
        .relief = kReliefRange,
        .invert = kInvertRange,
        .lightDirection = kLightDirectionRange,
        .slotA = {0, 20, 4},
        .slotB = {0, 20, 0},
        .slotC = {0, 10, 10},
        .scriptedCount = 3,
        .sliderCount = 3,
        .textureSliderCount = 0,
        .rowTwoFlag = 0,
        .effectNumber = 8,
        .keys = {FourCc("Grn "), FourCc("HghA"), FourCc("Intn")},
        .comboKeys = {},
        .comboCount = 0,
        .comboTypeKey = 0,
    },
    .build = shell::BuildKind::SlidersOnly,
    .slots = shell::kSlotsABC,
};

}  // namespace lc::effects

// Loading the graphics engine library and reaching it through the program.
//
//   if (lc::ErrCode err = lc::LoadGraphicsEngine(nullptr, 0x1001A00); err != lc::kNoErr)
//       return ...;
//   lc::ErrCode err = lc::kNoErr;
//   GSession* session = GNewSession(&err);      // remembered: lc::GetEngineSession()
//   ...
//   session->Release();
//   lc::IgnoreCode(lc::FreeGraphicsEngine(), "always 0");
//
// The engine is one library per process. GGetEngineVersion and GNewSession below are the
// program's own functions, offered to the libraries the program loads; they call the
// engine's entries of the same names. The two never meet: the program's functions have C++
// linkage, the engine's entries C linkage, and the engine is loaded locally and searched by
// its own handle, so a call here always reaches the engine and never comes back here.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/gengine/GEngine.h"

#include <cstdint>

namespace lc {

// The results of the loader.
inline constexpr ErrCode kErrEngineLoad = 1;        // the library cannot be loaded
inline constexpr ErrCode kErrEngineVersion = 2;     // its version range leaves out the one asked
inline constexpr ErrCode kErrEngineNotLoaded = 3;   // the version is asked with no engine loaded
inline constexpr ErrCode kErrEngineNoSession = 4;   // the engine has no GNewSession entry

// The library loaded when a caller names none.
inline constexpr const char kDefaultEngineLibrary[] = "Tresvik32.dll";

// Loads the engine library `name` (null: "Tresvik32.dll") unless an engine is loaded
// already, which is then kept, whatever its name. With a nonzero required version the
// engine must serve it: a nonzero answer of its version entry is the result, otherwise
// kErrEngineVersion unless oldest <= required <= version (an engine without a version entry
// reports neither and so serves no nonzero version). A failed check unloads a library that
// this call loaded; an engine loaded by an earlier call stays, since sessions made from it
// may still be in use. A library that cannot be loaded gives kErrEngineLoad. Whatever the
// result, the fixed-point trigonometry is switched to the C library's functions.
[[nodiscard]] ErrCode LoadGraphicsEngine(const char* name, std::uint32_t requiredVersion);

// Asked once each time LoadGraphicsEngine would load the library; an injected failure answers
// kErrEngineLoad as a library that cannot be found would, with nothing loaded.
[[nodiscard]] FaultInjector& EngineLoadFaults();

// Unloads the engine when one is loaded and forgets the remembered session, whose code goes
// with the library: release every engine object first. Always answers 0.
[[nodiscard]] ErrCode FreeGraphicsEngine();

// The session GNewSession answered last, for the geometry code's error reports and abort
// checks; null when none was made, when the last attempt failed, or after
// FreeGraphicsEngine.
[[nodiscard]] GSession* GetEngineSession();

}  // namespace lc

// The program's forwarders, global and exported for the libraries the program loads.

// The engine's version and the oldest version it serves. *version is 0 first, and stays 0
// when the engine lacks the entry (the answer is then 0 too); kErrEngineNotLoaded without an
// engine; otherwise the engine's answer. A null version gives kErrRefused.
[[nodiscard]] lc::ErrCode GGetEngineVersion(std::uint32_t* version, std::uint32_t* oldest);

// A new session of the engine, loading the default library first when no engine is loaded.
// *error (when error is not null) is 0, the loader's result when that load fails,
// kErrEngineNoSession when the engine lacks the entry, or the engine's reason; the session
// is null on every failure. The answer, null included, becomes the remembered session.
[[nodiscard]] GSession* GNewSession(lc::ErrCode* error);

// Stands in for the window system's string loading: LoadStringA over a module's string table in
// platform/resources. A module's string table is group 0 of its strings (a resource script's
// `string <id> "<text>"`). Sits on platform/resources.
#pragma once

#include "platform/base/PlatformTypes.h"

// Copies string uID of hInstance's string table into lpBuffer in the system code page,
// NUL-terminated and cut to cchBufferMax - 1 bytes without splitting a character. Answers the
// bytes copied (without the NUL); 0 for a missing or empty string, an unknown module, a null
// buffer or cchBufferMax <= 0 (the buffer then holds an empty string when it can).
int LoadStringA(HINSTANCE hInstance, UINT uID, char* lpBuffer, int cchBufferMax);

// File > Send mail: the current publication saved and handed to the desktop's mail program as
// one attachment (xdg-email --attach PATH, an argument vector, never a shell). Mail is there
// when xdg-email is found on PATH at start-up.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>

inline constexpr std::int16_t kMailAlert = 8040;

// Looks for the mail program; true when mail is available.
bool LoadMailLibrary();
void FreeMailLibrary();
[[nodiscard]] bool MailAvailable();
// The mail program used from now on ("" makes mail unavailable); for the tests.
void SetMailProgram(const std::string& path);

// Saves the current publication (its error or cancel ends the command: nothing is mailed) and
// hands its file to the mail program. No file of its own: alert 8040 without a reason; the
// mail program failing: alert 8040, reason 0, and kErrMailFailed. Nothing without mail.
inline constexpr lc::ErrCode kErrMailFailed = 8040;
lc::ErrCode SendPublicationByMail(std::int16_t* toolState);

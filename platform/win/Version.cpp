/*
 * Gives version queries one fixed answer, the word in Version.h.
 */
#include "platform/win/Version.h"

DWORD GetVersion()
{
    return kSystemVersionWord;
}

#include "dialogs/PrintFields.h"

void ConvertPrintFields(std::uint8_t* record)
{
    // Every byte of 80-911 is character data or unused; see the header.
    static_cast<void>(record);
}

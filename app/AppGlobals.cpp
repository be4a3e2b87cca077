// The application's globals.
#include "app/Application.h"

HINSTANCE g_programInstance = 0;
HWND g_mainWindowHandle = 0;
std::int32_t g_displaySetting = 1;
bool g_splashShown = false;
bool g_iconicStart = false;

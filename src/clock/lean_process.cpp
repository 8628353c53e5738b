#include "clock/lean_process.h"

#include <cstdlib>
#include <malloc.h>
#include <string_view>

namespace zentrik::clock {

namespace {

constexpr const char* kNoGlib = "QT_NO_GLIB";

bool GtkThemeAsked()
{
    const char* theme = std::getenv("QT_QPA_PLATFORMTHEME");
    return theme != nullptr && std::string_view(theme).find("gtk") != std::string_view::npos;
}

} // namespace

LeanEventLoop::LeanEventLoop()
{
    if (std::getenv(kNoGlib) != nullptr || GtkThemeAsked())
        return;
    chosen_ = ::setenv(kNoGlib, "1", 0) == 0;
}

LeanEventLoop::~LeanEventLoop()
{
    if (chosen_)
        ::unsetenv(kNoGlib);
}

void UseLeanMemory()
{
    // Before the other threads start; failures leave glibc's defaults, which only cost memory.
    (void)::mallopt(M_ARENA_MAX, 1);
    (void)::mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    (void)::mallopt(M_TOP_PAD, 0);
}

} // namespace zentrik::clock

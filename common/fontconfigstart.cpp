/*
 * Runs FcInit on a thread that wait, or at the latest the destructor, joins, and sets the FC_LANG
 * that fontconfig reads, so the language must be chosen before that thread starts.
 */
#include "common/fontconfigstart.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>

namespace common {

FontconfigStart::FontconfigStart() : m_thread([] { FcInit(); }) {}

FontconfigStart::~FontconfigStart() { wait(); }

void useSimplifiedChineseFonts()
{
    if (const char* set = std::getenv("FC_LANG"); set && *set)
        return;
    // The locale as fontconfig reads it when FC_LANG is not set.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* locale = std::getenv(name); locale && *locale) {
            if (std::strncmp(locale, "zh", 2) == 0)
                return;
            // The first non-empty variable decides: LC_ALL=C outweighs LANG=zh_CN.
            break;
        }
    ::setenv("FC_LANG", "zh-cn", 1);
}

void FontconfigStart::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace common

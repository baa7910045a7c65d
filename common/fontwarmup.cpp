/*
 * Runs FcInit on its own thread; joinable lets wait be called twice.
 */
#include "common/fontwarmup.h"

#include <fontconfig/fontconfig.h>

namespace common {

FontWarmUp::FontWarmUp() : m_thread([] { (void)FcInit(); }) {}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace common

#include "common/fontconfigstart.h"

#include <fontconfig/fontconfig.h>

namespace common {

FontconfigStart::FontconfigStart() : m_thread([] { FcInit(); }) {}

FontconfigStart::~FontconfigStart() { wait(); }

void FontconfigStart::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace common

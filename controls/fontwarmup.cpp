#include "controls/fontwarmup.h"

#ifdef KELVOR_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
{
#ifdef KELVOR_HAS_FONTCONFIG
    // FcInit publishes one configuration for the process; Qt's own call then finds it.
    m_thread = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

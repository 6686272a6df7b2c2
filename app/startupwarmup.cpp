#include "app/startupwarmup.h"

#include "resources/icons.h"
#include "text/codepage.h"

#include <fontconfig/fontconfig.h>

StartUpWarmUp::StartUpWarmUp() : m_thread([this] { run(); })
{
}

StartUpWarmUp::~StartUpWarmUp()
{
    finish();
}

void StartUpWarmUp::release()
{
    if (!m_released) {
        m_released = true;
        m_application.count_down();
    }
}

void StartUpWarmUp::applicationReady()
{
    release();
    m_fontsRead.wait();
}

void StartUpWarmUp::finish()
{
    release(); // a thread still waiting for the application goes on, and ends
    if (m_thread.joinable())
        m_thread.join();
}

void StartUpWarmUp::run()
{
    // The toolkit's font database starts with FcInit(), which then finds the
    // configuration read and returns at once. Reading it is most of a font's
    // first use: the configuration files are parsed anew at every start.
    FcInit();
    m_fontsRead.count_down();
    // Failures are left to the first real use, which reports them.
    try {
        cp950::prepare();
    } catch (...) {
    }
    m_application.wait();
    readPrerenderedImages();
}

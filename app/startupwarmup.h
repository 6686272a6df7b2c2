// Work of the start that needs no window, done on a thread of its own while
// the window's thread connects to the display and builds the main window:
// reading the font configuration, building the code page's tables and
// reading the drawings made beforehand.
#pragma once

#include <latch>
#include <thread>

class StartUpWarmUp
{
public:
    // Starts the thread; the font configuration is read first.
    StartUpWarmUp();
    // Lets the thread go on to the drawings (which need the application
    // object), and waits until the font configuration is read; the first
    // use of a font would otherwise read it a second time.
    void applicationReady();
    // Waits for the thread to end.
    void finish();
    ~StartUpWarmUp();

    StartUpWarmUp(const StartUpWarmUp &) = delete;
    StartUpWarmUp &operator=(const StartUpWarmUp &) = delete;

private:
    void run();
    void release();

    std::latch m_fontsRead{1};
    std::latch m_application{1};
    bool m_released = false;
    std::thread m_thread;
};

#pragma once

#include <thread>

// Starts the system's font configuration on a second thread while the application connects
// to the display. Both windows draw text at once, and reading fontconfig's configuration
// is the largest single part of their start; the first font the window asks for would
// otherwise wait for it. Made before the application object, waited for before the window.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once the configuration is loaded; later calls return at once.
    void wait();

private:
    std::thread m_thread;
};

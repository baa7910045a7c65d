#pragma once
// The system's font configuration read on a thread of its own while a
// program builds its application object: the first text a window lays out
// (a caption, a menu) otherwise waits for it on the user-interface thread.
#include <thread>

namespace common {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp() { wait(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;
    // Before the first text is laid out: the configuration is read once.
    void wait();

private:
    std::thread m_thread;
};

} // namespace common

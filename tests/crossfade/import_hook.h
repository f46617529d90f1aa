// Replaces, for one scope, an import of this test program from a host library by a function of
// the test, so that a test can see exactly what the plug-in's code asked of the host (a message
// box's style and text, the preset dialog record) and choose the answer.
#pragma once

#include <windows.h>

class ImportHook {
public:
    ImportHook(const char* dll, const char* name, void* replacement);
    ~ImportHook();
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    bool installed() const { return count_ > 0; }

private:
    static constexpr int kMaxSlots = 4;   // one per import descriptor naming the library
    void** slots_[kMaxSlots] = {};
    int count_ = 0;
    void* original_ = nullptr;
};

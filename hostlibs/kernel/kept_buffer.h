// A buffer kept by the calling thread for its next use, in plain C++: the kernel's passes and
// the editor's WAV load and save each take one. Under Wine a block larger than about 127 KB is
// mapped afresh by every allocation and each of its pages faults in again, which a batch of
// short files paid for several times a file. A use that starts while an earlier one on the same
// thread still holds the kept buffer (a sink that reads or writes another WAV, a pass run from
// another's progress callback) gets a buffer of its own, so neither changes the other's pieces.
// The contents are whatever the last use left; resizing keeps what was allocated. Each module
// that uses it keeps its own.
#pragma once

#include <vector>

namespace zk {

template <typename T> class KeptBuffer {
  public:
    KeptBuffer() : kept_(Kept()), holds_(!kept_.busy) { kept_.busy = true; }
    ~KeptBuffer() {
        if (holds_) kept_.busy = false;
    }
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;

    std::vector<T>& operator*() { return holds_ ? kept_.buffer : own_; }

  private:
    struct Slot {
        std::vector<T> buffer;
        bool busy = false;
    };
    static Slot& Kept() {
        static thread_local Slot slot;
        return slot;
    }
    Slot& kept_;
    bool holds_;
    std::vector<T> own_;
};

} // namespace zk

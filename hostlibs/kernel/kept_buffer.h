// A buffer kept by the calling thread for its next use, in plain C++: the kernel's passes and
// the editor's WAV load and save each take one. Under Wine a block larger than about 127 KB is
// mapped afresh by every allocation and each of its pages faults in again, which a batch of
// short files paid for several times a file. A use that starts while an earlier one on the same
// thread still holds the kept buffer (a sink that reads or writes another WAV, a pass run from
// another's progress callback) gets a buffer of its own, so neither changes the other's pieces.
// The contents are whatever the last use left; resizing keeps what was allocated. Each module
// that uses it keeps its own.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A copy between the page cache and a buffer runs at half speed or worse on this machine's
// processors when the buffer's place in its 4 KB page lies a few bytes below the file offset's
// place in its page (the copy's loads wait on its own stores when their addresses agree in the
// low 12 bits): the heap's large blocks start 32 bytes into a page, a WAV file's samples 44
// bytes in. A buffer at the file offset's own place in the page is copied at full speed. This
// returns room for `count` elements in `storage`, placed so for `fileOffset` (an even offset
// for 16-bit elements); pieces of a whole number of pages keep the place from one to the next.
template <class T> T* PlaceInPage(std::vector<T>& storage, size_t count, uint64_t fileOffset) {
    constexpr size_t kPage = 4096;
    storage.resize(count + kPage / sizeof(T));
    const uint64_t base = reinterpret_cast<uintptr_t>(storage.data());
    return storage.data() + static_cast<size_t>((fileOffset - base) % kPage) / sizeof(T);
}

} // namespace zk

/*
 * Walks the import descriptors of the running executable and overwrites the table entries that
 * hold the wanted function's address, keeping their places so that the destructor can write the
 * original address back.
 */
#include "import_hook.h"

#include <cstdint>
#include <cstring>

namespace {

void WriteSlot(void** slot, void* value) {
    DWORD old = 0;
    // Import tables are often mapped read-only, where a plain store would fault; the former
    // protection is put back after the write.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* name, void* replacement) {
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    HMODULE library = GetModuleHandleA(dll);
    void* target = library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
    // A library that is not loaded or a name it does not export leaves count_ at 0, so installed()
    // answers false.
    if (!target) return;
    original_ = target;
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0) continue;
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
             thunk->u1.Function; ++thunk) {
            auto** slot = reinterpret_cast<void**>(&thunk->u1.Function);
            if (*slot == target && count_ < kMaxSlots) {
                slots_[count_++] = slot;
                WriteSlot(slot, replacement);
            }
        }
    }
}

ImportHook::~ImportHook() {
    for (int i = 0; i < count_; ++i) WriteSlot(slots_[i], original_);
}

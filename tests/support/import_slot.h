// Points this test program's imports of one library function at a test function for one scope,
// so that a test sees what the plug-in's code hands to the host (or to Windows) and plays the
// answer, or records the call and passes it on to the original.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Every import slot of this program for `dll`!`name` (a name may be imported through more than
// one import library).
inline std::vector<void**> ImportSlots(const char* dll, const char* name) {
    std::vector<void**> slots;
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return slots;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name != 0; ++imp) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + imp->Name), dll) != 0) continue;
        const DWORD lookup = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + lookup);
        auto* iat = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++iat) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
                slots.push_back(reinterpret_cast<void**>(&iat->u1.Function));
            }
        }
    }
    return slots;
}

class ImportSlot {
  public:
    ImportSlot(const char* dll, const char* name, void* replacement)
        : slots_(ImportSlots(dll, name)) {
        for (void** slot : slots_) {
            original_ = *slot;
            Write(slot, replacement);
        }
    }
    ~ImportSlot() {
        for (void** slot : slots_)
            Write(slot, original_);
    }
    ImportSlot(const ImportSlot&) = delete;
    ImportSlot& operator=(const ImportSlot&) = delete;

    bool installed() const { return !slots_.empty(); }
    // The function the slots held before (null when none was found).
    template <class F> F original() const { return reinterpret_cast<F>(original_); }

  private:
    static void Write(void** slot, void* value) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
        *slot = value;
        VirtualProtect(slot, sizeof(void*), old, &old);
    }
    std::vector<void**> slots_;
    void* original_ = nullptr;
};

// Points this test program's imports of one host function at a test function for one scope,
// so that a test sees what the plug-in's code hands to the host and plays the host's answer.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

// Redirects calls by rewriting the program's own import address table: the constructor finds the
// entries imported under the given name, saves the real address and stores the replacement, and
// the destructor puts the address back. Calls made by other modules, or through a pointer from
// GetProcAddress, are not affected.
class ImportSlot {
  public:
    ImportSlot(const char* dll, const char* name, void* replacement) {
        auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
             dir.VirtualAddress != 0 && imp->Name != 0; ++imp) {
            if (lstrcmpiA(reinterpret_cast<const char*>(base + imp->Name), dll) != 0) continue;
            // The loader overwrites the FirstThunk entries with addresses, so names are read from
            // the parallel OriginalFirstThunk table when there is one. Both pointers must advance
            // together.
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
                base + (imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk));
            auto* iat = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++iat) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                auto* byName =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
                void** slot = reinterpret_cast<void**>(&iat->u1.Function);
                original_ = *slot;
                Write(slot, replacement);
                slots_.push_back(slot);
            }
        }
    }
    ~ImportSlot() {
        for (void** slot : slots_)
            Write(slot, original_);
    }
    // A copy would write the saved address back a second time when it is destroyed.
    ImportSlot(const ImportSlot&) = delete;
    ImportSlot& operator=(const ImportSlot&) = delete;

    // False when no import matched; original() is then null.
    bool installed() const { return !slots_.empty(); }
    template <class F> F original() const { return reinterpret_cast<F>(original_); }

  private:
    static void Write(void** slot, void* value) {
        DWORD old = 0;
        // The page holding the table may be read-only, so it is made writable for one store and
        // then given back its former protection.
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
        *slot = value;
        VirtualProtect(slot, sizeof(void*), old, &old);
    }
    std::vector<void**> slots_;
    void* original_ = nullptr;
};

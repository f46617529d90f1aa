// Reads a DIALOG resource of this test program (the plug-in's resources are linked into it) into
// plain values, so a test can compare a template with the table it was made from.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct TemplateItem {
    int id;          // 16-bit id as the template stores it (65535 for -1)
    std::string cls; // predefined classes by name: BUTTON, EDIT, STATIC, COMBOBOX ...
    std::string text;
    int x, y, w, h;
    uint32_t style;
};

struct DialogTemplateData {
    bool found = false;
    uint32_t style = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<TemplateItem> items;
};

// The template at `data` (a DIALOG resource, not DIALOGEX), or one not found for null.
inline DialogTemplateData ParseDialogTemplate(const void* data) {
    DialogTemplateData out;
    const auto* p = static_cast<const WORD*>(data);
    if (p == nullptr) return out;
    auto dword = [&p]() {
        const uint32_t v = p[0] | (uint32_t(p[1]) << 16);
        p += 2;
        return v;
    };
    auto word = [&p]() { return *p++; };
    auto text = [&p]() {
        std::string s;
        while (*p != 0)
            s += char(*p++);
        ++p;
        return s;
    };
    // A class, menu or title field: 0 (none), 0xFFFF and an ordinal, or a string.
    auto nameOrOrdinal = [&](bool isClass) -> std::string {
        if (*p == 0xFFFF) {
            ++p;
            const WORD ordinal = *p++;
            if (!isClass) return "#" + std::to_string(ordinal);
            switch (ordinal) {
            case 0x80:
                return "BUTTON";
            case 0x81:
                return "EDIT";
            case 0x82:
                return "STATIC";
            case 0x83:
                return "LISTBOX";
            case 0x84:
                return "SCROLLBAR";
            case 0x85:
                return "COMBOBOX";
            default:
                return "#" + std::to_string(ordinal);
            }
        }
        std::string s = text();
        if (isClass) {
            const std::string upper = [&] {
                std::string u = s;
                for (char& c : u)
                    c = char(toupper(static_cast<unsigned char>(c)));
                return u;
            }();
            for (const char* known :
                 {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"})
                if (upper == known) return upper;
        }
        return s;
    };

    out.style = dword();
    dword(); // extended style
    const int count = word();
    out.x = short(word());
    out.y = short(word());
    out.w = short(word());
    out.h = short(word());
    nameOrOrdinal(false); // menu
    nameOrOrdinal(false); // class
    out.caption = text();
    if (out.style & DS_SETFONT) {
        out.pointSize = word();
        out.font = text();
    }
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(p) & 2) ++p; // items start on a DWORD boundary
        TemplateItem item;
        item.style = dword();
        dword(); // extended style
        item.x = short(word());
        item.y = short(word());
        item.w = short(word());
        item.h = short(word());
        item.id = word();
        item.cls = nameOrOrdinal(true);
        item.text = nameOrOrdinal(false);
        const WORD extra = word();
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const uint8_t*>(p) + extra);
        out.items.push_back(item);
    }
    out.found = true;
    return out;
}

// Template `id` of this test program, in whatever language it was built.
inline DialogTemplateData ReadDialogTemplate(int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)); // RT_DIALOG
    if (res == nullptr) return DialogTemplateData{};
    return ParseDialogTemplate(LockResource(LoadResource(module, res)));
}

// Compares a template with its table, naming the first difference. Class names compare without
// case, as Windows looks them up (the resource compiler stores custom class names upper-case).
inline ::testing::AssertionResult TemplateMatches(const DialogTemplateData& t,
                                                  const std::vector<TemplateItem>& expected) {
    if (!t.found) return ::testing::AssertionFailure() << "template not found";
    if (t.items.size() != expected.size())
        return ::testing::AssertionFailure()
               << t.items.size() << " controls, expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i) {
        const TemplateItem& a = t.items[i];
        const TemplateItem& e = expected[i];
        if (a.id != e.id || lstrcmpiA(a.cls.c_str(), e.cls.c_str()) != 0 || a.text != e.text ||
            a.x != e.x || a.y != e.y || a.w != e.w || a.h != e.h || a.style != e.style) {
            char style[16];
            wsprintfA(style, "0x%08X", a.style);
            return ::testing::AssertionFailure()
                   << "control " << i << " (id " << e.id << "): got id " << a.id << ", " << a.cls
                   << " \"" << a.text << "\" at " << a.x << "," << a.y << " " << a.w << "x" << a.h
                   << ", style " << style;
        }
    }
    return ::testing::AssertionSuccess();
}

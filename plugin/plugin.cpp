// The plug-in's message entry, its descriptor and the effect table.
#include "plugin.h"

// Set by DllMain when the process attaches the library and cleared when it detaches;
// RunPresetDialog passes it on as the module that holds the dialog templates.
HINSTANCE g_hInstance = nullptr;
// Stays null until an attach message arrives with a record, and the detach messages skip the menu
// hook while it is null.
HMENU g_hMenu = nullptr;

namespace {

// Flags of a command that shows a dialog and works on the selection.
constexpr uint32_t kNone = 0;

}  // namespace

// clang-format off
const EffectEntry g_effects[kEffectCount] = {
    {kNone,          VolumeProc,           100, "Volume...",           nullptr,      30, 5010, 2121, {}},
    {kEntryAtPosition, InsertSilenceProc,  100, "Insert Silence...",   nullptr,      36, 5005, 2110, {}},
    {kNone,          DcOffsetProc,         100, "DC Offset...",        nullptr,      26, 5013, 2105, {}},
    {kNone,          DelayEchoProc,        101, "Delay/Echo",          "Simple...",  37, 5000, 2005, {}},
    {kNone,          DistortionProc,       101, "Distortion...",       nullptr,       5, 5015, 2006, {}},
    {kEntryNoDialog, InvertProc,           100, "Invert/Flip",         nullptr,      27, 5004, 2111, {}},
    {kEntryNoDialog, MuteProc,             100, "Mute",                nullptr,      28, 5006, 2112, {}},
    {kEntryNoDialog, ReverseProc,          100, "Reverse",             nullptr,      35, 5008, 2118, {}},
    {kNone,          SmoothEnhanceProc,    100, "Smooth/Enhance...",   nullptr,      41, 5009, 2119, {}},
    {kEntryNoDialog, FadeInProc,           100, "Fade",                "In",         32, 5002, 2108, {}},
    {kEntryNoDialog, FadeOutProc,          100, "Fade",                "Out",        31, 5003, 2109, {}},
    {kNone,          CrossfadeLoopProc,    102, "Crossfade Loop...",   nullptr,       1, 5021, 2215, {}},
    {kNone,          ChannelConverterProc, 100, "Channel Converter...", nullptr,     39, 5022, 2127, {}},
    {kNone,          ConvertTo8BitProc,    100, "Convert to 8-Bit...", nullptr,      40, 5020, 2106, {}},
};
// clang-format on

const PluginDescriptor g_descriptor = {
    sizeof(PluginDescriptor), 0, {'Z', 'M', 'P', 'X'}, kPluginVersion, kPluginVersion, 0, 0,
    kStripBitmapId, 0, kPluginNameId, kEffectCount, g_effects,
};

void UpdatePluginMenu(HMENU, int) {}

// Answers 0 for the idle and menu messages and -1 for a message it does not know, so a caller can
// tell the two apart. The descriptor message answers an address instead of a status.
extern "C" int32_t WINAPI ZelmarPlugIn(int32_t message, void* param, int32_t, int32_t) {
    switch (message) {
    case kEntryIdle:
        return 0;
    case kEntryMenuAttach:
    case kEntryMenuAttach2:
        // An attach message without a record still answers 0 and leaves g_hMenu as it was.
        if (param != nullptr) {
            // The host's record carries its main window at offset 4.
            const HWND window = *reinterpret_cast<const HWND*>(static_cast<const uint8_t*>(param) + 4);
            g_hMenu = GetMenu(window);
            UpdatePluginMenu(g_hMenu, 1);
        }
        return 0;
    case kEntryMenuDetach:
    case kEntryMenuDetach2:
        if (g_hMenu != nullptr) UpdatePluginMenu(g_hMenu, 0);
        return 0;
    case kEntryDescriptor:
        // The address travels in the 32-bit result, which needs 4-byte pointers. The size and
        // offset assertions in plugin.h hold only in such a build, so a 64-bit build stops at
        // compile time.
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&g_descriptor));
    default:
        return -1;
    }
}

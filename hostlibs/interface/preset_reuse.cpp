// Scripted dialogs of a batch that are not made again: a batch plays the same script on every
// file, and making and destroying the hidden dialog is most of what a short file costs (each
// window goes through Wine's server). What a scripted dialog confirms is decided by
//   - the dialog itself (module, template, procedure, flags, block size, format, title);
//   - the block the command hands in (its defaults) and the preset name in the record;
//   - the script (preset, values, controls, a block chosen earlier);
//   - what a dialog procedure reads of the document while it is made and played: its format
//     (rate, channels, bits: Insert Silence turns its length into frames at the file's rate and
//     shows it in the file's time format, Channel Converter enables the controls of a stereo
//     source, DC Offset edits the 8-bit or the 16-bit amount), the time format, the view
//     channel, fileFlags, and the sampler chunk (Crossfade Loop offers the release loop only
//     when the file has one);
//   - the user preset store (a preset named in the script may be a stored one).
// The document's length, cursor and selection are read by the procedures only for a preview,
// and a script with a preview is never reused. The plug-in's own state that a dialog changes
// (the silence length in frames, the loop dialog's preview mode) is derived afresh by every
// dialog before it is used, or comes out the same from the same script, so a dialog that is
// not made again leaves nothing different behind.
//
// So the frame keeps, for each such key, the block (and the preset name) the dialog confirmed,
// and hands it to the next file with the same key without making a window. A key not seen yet
// makes the dialog as before. Only confirmed dialogs are kept: a script that fails is played
// again, and says why, for every file.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "frame_internal.h"
#include "zelkrn32_ext.h"

namespace {

struct Confirmed {
    std::string block;
    std::string presetName;
};

// Few keys in a batch (one per kind of file and step); a bound all the same.
constexpr size_t kMaxKept = 256;
std::map<std::string, Confirmed> g_kept;

template <class T> void Put(std::string* key, const T& value) {
    key->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A string with its length, so that two fields never run into each other.
void PutText(std::string* key, const char* text) {
    const uint32_t length = text ? static_cast<uint32_t>(strlen(text)) : 0xFFFFFFFFu;
    Put(key, length);
    if (text) key->append(text, length);
}

void PutBytes(std::string* key, const void* data, uint32_t size) {
    Put(key, size);
    if (data && size) key->append(static_cast<const char*>(data), size);
}

} // namespace

bool ReusableScript(const ZuDialogScript& script) {
    return script.reuse && !script.interactive && !script.describe && !script.cancel &&
           script.previewFile == nullptr && script.savePresetAs == nullptr;
}

std::string ReuseKey(const PresetDialogInfo* info, const ZuDialogScript& script) {
    std::string key;
    Put(&key, info->hInstance);
    Put(&key, info->dialogId);
    Put(&key, info->dialogProc);
    Put(&key, info->flags);
    Put(&key, info->helpContext);
    PutText(&key, info->format);
    PutText(&key, info->moduleKey);
    PutText(&key, info->title);
    PutBytes(&key, info->params, info->paramsSize);
    PutBytes(&key, info->presetName, sizeof info->presetName);

    PutText(&key, script.presetName);
    Put(&key, script.presetIndex);
    PutText(&key, script.params);
    Put(&key, script.controlCount);
    for (int32_t i = 0; i < script.controlCount && script.controls != nullptr; ++i) {
        Put(&key, script.controls[i].id);
        PutText(&key, script.controls[i].value);
    }
    PutBytes(&key, script.block, script.block ? static_cast<uint32_t>(script.blockSize) : 0);
    char store[MAX_PATH * 2] = "";
    ZuGetPresetFile(store, sizeof store);
    PutText(&key, store);

    SoundFile* sf = info->soundFile;
    const bool document = sf != nullptr;
    Put(&key, document);
    if (document) {
        Put(&key, sf->samplesPerSec);
        Put(&key, sf->channels);
        Put(&key, sf->bitsPerSample);
        Put(&key, sf->statusFormat);
        Put(&key, sf->viewChannel);
        Put(&key, sf->fileFlags);
        const void* sampler = nullptr;
        const uint32_t size = ZkGetSamplerChunk(sf, &sampler);
        PutBytes(&key, sampler, size);
    }
    return key;
}

bool ReuseConfirmed(const std::string& key, PresetDialogInfo* info) {
    const auto kept = g_kept.find(key);
    if (kept == g_kept.end()) return false;
    memcpy(info->params, kept->second.block.data(), info->paramsSize);
    memcpy(info->presetName, kept->second.presetName.data(), sizeof info->presetName);
    return true;
}

void KeepConfirmed(const std::string& key, const PresetDialogInfo* info) {
    if (g_kept.size() >= kMaxKept) g_kept.clear();
    g_kept[key] = Confirmed{std::string(static_cast<const char*>(info->params), info->paramsSize),
                            std::string(info->presetName, sizeof info->presetName)};
}

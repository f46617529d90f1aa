/*
 * Builds sampler chunks in memory, gives them to documents, and records message boxes in file-wide
 * state. RecordMessage is a plain function with no object to reach, so the list and the answer are
 * shared: making or destroying a recorder empties the list for any other one alive.
 */
#include "loop_fixture.h"

#include <cstdarg>
#include <cstring>

#include "zelkrn32_ext.h"

namespace {

std::vector<ShownMessage> g_shown;
int g_answer = IDOK;

int __cdecl RecordMessage(HWND, UINT style, const char* format, ...) {
    // The format is kept unexpanded and the arguments are ignored, so tests compare against the
    // raw format string.
    g_shown.push_back({style, format ? format : ""});
    return g_answer;
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

} // namespace

std::vector<uint8_t> SamplerChunk(const std::vector<std::pair<int32_t, int32_t>>& loops) {
    std::vector<uint8_t> bytes(36 + 24 * loops.size(), 0);
    Put32(bytes, 12, 60); // unity note
    Put32(bytes, 28, uint32_t(loops.size()));
    for (size_t i = 0; i < loops.size(); ++i) {
        // A 36-byte header, then 24 bytes a loop: two loops make 84 bytes, the second record
        // starting at 60.
        const size_t at = 36 + 24 * i;
        Put32(bytes, at, uint32_t(i));
        Put32(bytes, at + 8, uint32_t(loops[i].first));
        Put32(bytes, at + 12, uint32_t(loops[i].second));
    }
    return bytes;
}

void SetLoops(SoundFile* sf, const std::vector<std::pair<int32_t, int32_t>>& loops) {
    const std::vector<uint8_t> chunk = SamplerChunk(loops);
    ASSERT_EQ(ZkSetSamplerChunk(sf, chunk.data(), uint32_t(chunk.size())), 0) << ZkLastError();
}

MessageRecorder::MessageRecorder(int answer)
    : hook_("ZELKRN32.dll", "ZmMsgBox", reinterpret_cast<void*>(&RecordMessage)) {
    g_shown.clear();
    g_answer = answer;
    EXPECT_TRUE(hook_.installed()) << "no ZmMsgBox import to record";
}

MessageRecorder::~MessageRecorder() {
    g_shown.clear();
}

const std::vector<ShownMessage>& MessageRecorder::shown() const {
    return g_shown;
}

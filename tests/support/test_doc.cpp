#include "test_doc.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Divides the sample count by the channel count, so `channels` must not be 0 and an incomplete
// last frame is dropped: 5 samples on 2 channels give 2 frames. On failure it throws, because
// ADD_FAILURE alone would let the test run on with a null document.
SoundFile* Make(const TestDoc::Setup& setup, const std::vector<int16_t>& samples) {
    const ZkDocumentSetup zs{setup.samplesPerSec, setup.channels, setup.bitsPerSample,
                             setup.blockSize, nullptr};
    const int32_t frames = int32_t(samples.size()) / setup.channels;
    SoundFile* sf = ZkCreateDocument(&zs, samples.empty() ? nullptr : samples.data(), frames);
    if (sf == nullptr) {
        ADD_FAILURE() << "ZkCreateDocument failed: " << ZkLastError();
        throw std::runtime_error("no test document");
    }
    return sf;
}

std::vector<int16_t> Generate(int channels, int32_t frames,
                              const std::function<int16_t(int32_t, int)>& sample) {
    std::vector<int16_t> out(size_t(frames) * channels);
    for (int32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f) * channels + c] = sample(f, c);
    return out;
}

} // namespace

TestDoc::TestDoc(const Setup& setup, const std::vector<int16_t>& samples)
    : sf_(Make(setup, samples)) {}

TestDoc::TestDoc(int channels, const std::vector<int16_t>& samples, uint32_t blockSize)
    : TestDoc(Setup{channels, 16, blockSize, 44100}, samples) {}

TestDoc::TestDoc(int channels, int32_t frames, const std::function<int16_t(int32_t, int)>& sample,
                 uint32_t blockSize)
    : TestDoc(channels, Generate(channels, frames, sample), blockSize) {}

TestDoc::~TestDoc() {
    if (sf_) ZkCloseDocument(sf_);
}

// The source is emptied so that one object alone closes the document; the destructor skips a null
// pointer.
TestDoc::TestDoc(TestDoc&& other) noexcept : sf_(other.sf_) {
    other.sf_ = nullptr;
}

TestDoc& TestDoc::Select(int32_t first, int32_t last, int channelSelect) {
    sf_->selStart = first;
    sf_->selEnd = last;
    sf_->channelSelect = channelSelect;
    return *this;
}

std::vector<int16_t> TestDoc::Samples() const {
    std::vector<int16_t> out(size_t(sf_->lengthSamples) * sf_->channels);
    const int32_t n = ZkReadFrames(sf_, 0, sf_->lengthSamples, out.data());
    EXPECT_EQ(n, sf_->lengthSamples) << ZkLastError();
    return out;
}

std::vector<int16_t> TestDoc::Channel(int channel) const {
    const std::vector<int16_t> all = Samples();
    std::vector<int16_t> out;
    // Starts at the channel's own index and steps one whole frame: channel 1 of a stereo document
    // takes samples 1, 3, 5 and so on.
    for (size_t i = size_t(channel); i < all.size(); i += size_t(sf_->channels))
        out.push_back(all[i]);
    return out;
}

int16_t TestDoc::At(int32_t frame, int channel) const {
    // Room for one frame of at most two channels. A mono document ignores `channel` and answers
    // element 0.
    int16_t frameData[2] = {};
    EXPECT_EQ(ZkReadFrames(sf_, frame, 1, frameData), 1) << ZkLastError();
    return frameData[sf_->channels == 1 ? 0 : channel];
}

::testing::AssertionResult SamplesEqual(const std::vector<int16_t>& expected,
                                        const std::vector<int16_t>& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "sizes differ: expected " << expected.size() << ", got " << actual.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure()
                   << "first difference at sample " << i << ": expected " << expected[i] << ", got "
                   << actual[i];
    return ::testing::AssertionSuccess();
}

ScopedFaults::ScopedFaults(const std::string& plan) {
    char buffer[4096];
    const DWORD n = GetEnvironmentVariableA("ZELMAR_FAULTS", buffer, sizeof buffer);
    // When the buffer is too small, the call returns the size needed instead of the length copied,
    // so both bounds are checked before `buffer` is used.
    hadPrevious_ = n > 0 && n < sizeof buffer;
    if (hadPrevious_) previous_.assign(buffer, n);
    SetEnvironmentVariableA("ZELMAR_FAULTS", plan.c_str());
    ZkFaultReload();
}

ScopedFaults::~ScopedFaults() {
    // A null value removes the variable, which differs from setting it to an empty plan. The
    // reload comes after, since it has to see the restored value.
    SetEnvironmentVariableA("ZELMAR_FAULTS", hadPrevious_ ? previous_.c_str() : nullptr);
    ZkFaultReload();
}

ScopedOption::ScopedOption(const char* name, int32_t value)
    : name_(name), previous_(ZkGetOption(name)) {
    ZkSetOption(name, value);
}

ScopedOption::~ScopedOption() {
    ZkSetOption(name_.c_str(), previous_);
}

std::vector<int16_t> Sine(int32_t frames, int channels, double period, int amplitude) {
    const double pi = 3.14159265358979323846;
    return Generate(channels, frames, [&](int32_t f, int c) {
        // With period 40, channel 1 is shifted by 10 frames and so starts at the full amplitude
        // while channel 0 starts at 0.
        return int16_t(std::lround(amplitude * std::sin(2 * pi * (f + c * period / 4) / period)));
    });
}

std::vector<int16_t> Ramp(int32_t frames, int channels, int start, int step) {
    return Generate(channels, frames, [&](int32_t f, int c) {
        // The unsigned casts keep the low 16 bits, so 32767 + 1 becomes -32768.
        return int16_t(uint16_t(uint32_t(start + f * step + 1000 * c)));
    });
}

std::string UndoText(SoundFile* sf) {
    char text[256] = {};
    ZkUndoText(sf, text, sizeof text);
    return text;
}

DocState CaptureState(SoundFile* sf) {
    DocState s{{},
               sf->channels,
               sf->bitsPerSample,
               sf->lengthSamples,
               sf->dataLength,
               sf->selStart,
               sf->selEnd,
               sf->cursorPos,
               sf->channelSelect,
               {},
               {}};
    s.samples.resize(size_t(sf->lengthSamples) * size_t(sf->channels));
    if (sf->lengthSamples > 0) ZkReadFrames(sf, 0, sf->lengthSamples, s.samples.data());
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    s.sampler.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    s.cues.resize(size_t(ZkGetCues(sf, nullptr, 0)));
    ZkGetCues(sf, s.cues.data(), int32_t(s.cues.size()));
    return s;
}

void ExpectSameState(const DocState& expected, const DocState& actual) {
    EXPECT_TRUE(SamplesEqual(expected.samples, actual.samples));
    EXPECT_EQ(expected.channels, actual.channels);
    EXPECT_EQ(expected.bits, actual.bits);
    EXPECT_EQ(expected.length, actual.length);
    EXPECT_EQ(expected.dataLength, actual.dataLength);
    EXPECT_EQ(expected.selStart, actual.selStart);
    EXPECT_EQ(expected.selEnd, actual.selEnd);
    EXPECT_EQ(expected.cursor, actual.cursor);
    EXPECT_EQ(expected.channelSelect, actual.channelSelect);
    EXPECT_EQ(expected.sampler, actual.sampler);
    ASSERT_EQ(expected.cues.size(), actual.cues.size());
    for (size_t i = 0; i < expected.cues.size(); ++i) {
        EXPECT_EQ(expected.cues[i].id, actual.cues[i].id);
        EXPECT_EQ(expected.cues[i].position, actual.cues[i].position);
    }
}

std::vector<uint8_t> LoopChunk(const std::vector<std::pair<uint32_t, uint32_t>>& loops) {
    std::vector<uint8_t> chunk(36 + 24 * loops.size(), 0);
    const uint32_t count = uint32_t(loops.size());
    std::memcpy(chunk.data() + 28, &count, 4);
    for (size_t i = 0; i < loops.size(); ++i) {
        std::memcpy(chunk.data() + 36 + 24 * i + 8, &loops[i].first, 4);
        std::memcpy(chunk.data() + 36 + 24 * i + 12, &loops[i].second, 4);
    }
    return chunk;
}

std::vector<std::pair<uint32_t, uint32_t>> LoopsOf(SoundFile* sf) {
    const void* data = nullptr;
    const uint32_t size = ZkGetSamplerChunk(sf, &data);
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    if (size < 36) return loops;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t count = 0;
    std::memcpy(&count, bytes + 28, 4);
    for (uint32_t i = 0; i < count && 36 + 24 * (i + 1) <= size; ++i) {
        uint32_t start = 0, end = 0;
        std::memcpy(&start, bytes + 36 + 24 * i + 8, 4);
        std::memcpy(&end, bytes + 36 + 24 * i + 12, 4);
        loops.emplace_back(start, end);
    }
    return loops;
}

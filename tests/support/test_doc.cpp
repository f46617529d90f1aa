/*
 * Creates small documents through the kernel, reads their samples back and generates the signals
 * that fill them. The TestDoc constructors end in Make, the one place here that calls
 * ZkCreateDocument; a constructor given a function first runs it through Generate to get
 * interleaved samples. The finished object owns the SoundFile pointer and closes it on
 * destruction. The two scope guards save a setting, change it and put it back, so guards on the
 * same setting must end in reverse order of creation.
 */
#include "test_doc.h"

#include <windows.h>

#include <cmath>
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

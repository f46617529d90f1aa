// Shared test fixtures: small documents made by the stand-in kernel, scoped fault plans and
// options, and signal generators.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sound_file.h"
#include "zelkrn32_ext.h"

// A document of the real kernel, closed (data and undo files deleted) at the end of the scope.
// Samples are interleaved 16-bit frames.
class TestDoc {
  public:
    struct Setup {
        int channels = 1;
        int bitsPerSample = 16;
        uint32_t blockSize = 0; // 0: the kernel's default
        int samplesPerSec = 44100;
    };

    TestDoc(const Setup& setup, const std::vector<int16_t>& samples);
    TestDoc(int channels, const std::vector<int16_t>& samples, uint32_t blockSize = 0);
    // frames x channels samples from `sample(frame, channel)`.
    TestDoc(int channels, int32_t frames, const std::function<int16_t(int32_t, int)>& sample,
            uint32_t blockSize = 0);
    ~TestDoc();
    TestDoc(TestDoc&& other) noexcept;
    TestDoc(const TestDoc&) = delete;
    TestDoc& operator=(const TestDoc&) = delete;

    SoundFile* get() const { return sf_; }
    operator SoundFile*() const { return sf_; }
    SoundFile* operator->() const { return sf_; }

    // Sets the inclusive selection and the channel choice (0 left, 1 right, 2 both).
    TestDoc& Select(int32_t first, int32_t last, int channelSelect = 2);
    // All samples, interleaved, read from the data file (the cache written back first).
    std::vector<int16_t> Samples() const;
    // One channel's samples.
    std::vector<int16_t> Channel(int channel) const;
    int16_t At(int32_t frame, int channel = 0) const;

  private:
    SoundFile* sf_ = nullptr;
};

// Compares sample vectors and names the first difference.
::testing::AssertionResult SamplesEqual(const std::vector<int16_t>& expected,
                                        const std::vector<int16_t>& actual);

// Sets ZELMAR_FAULTS for one scope and reloads the kernel's plan; restores both at the end.
class ScopedFaults {
  public:
    explicit ScopedFaults(const std::string& plan);
    ~ScopedFaults();
    ScopedFaults(const ScopedFaults&) = delete;
    ScopedFaults& operator=(const ScopedFaults&) = delete;

  private:
    std::string previous_;
    bool hadPrevious_ = false;
};

// Sets a kernel option for one scope (ZkSetOption) and restores the old value.
class ScopedOption {
  public:
    ScopedOption(const char* name, int32_t value);
    ~ScopedOption();
    ScopedOption(const ScopedOption&) = delete;
    ScopedOption& operator=(const ScopedOption&) = delete;

  private:
    std::string name_;
    int32_t previous_;
};

// Interleaved test signals: a sine of `period` frames (channel c phase-shifted by a quarter
// period times c), and a ramp start, start + step, ... (wrapping in 16 bits; channel c adds
// 1000 x c).
std::vector<int16_t> Sine(int32_t frames, int channels, double period, int amplitude);
std::vector<int16_t> Ramp(int32_t frames, int channels, int start = 0, int step = 1);

// The text of the document's newest undo entry ("" without one).
std::string UndoText(SoundFile* sf);

// Everything undo must give back: samples, format, length, selection, loops and cues.
struct DocState {
    std::vector<int16_t> samples;
    int32_t channels, bits, length, dataLength, selStart, selEnd, cursor, channelSelect;
    std::vector<uint8_t> sampler;
    std::vector<ZkCue> cues;
};
DocState CaptureState(SoundFile* sf);
void ExpectSameState(const DocState& expected, const DocState& actual);
// A sampler chunk ('smpl' body) with one loop record per [start, end] pair.
std::vector<uint8_t> LoopChunk(const std::vector<std::pair<uint32_t, uint32_t>>& loops);
// The [start, end] pairs of a document's loops.
std::vector<std::pair<uint32_t, uint32_t>> LoopsOf(SoundFile* sf);

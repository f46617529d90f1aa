// A test document in a folder of its own, for the Delay/Echo tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound_file.h"
#include "zelkrn32_ext.h"

// A document of the real kernel whose data file lives in a folder of its own, so the work
// file beside it is this document's alone (other test programs may run Delay/Echo in the temp
// folder at the same time). Closed, and the folder removed, at the end of the scope.
class Doc {
  public:
    Doc(int channels, const std::vector<int16_t>& samples, uint32_t blockSize, int rate = 8000) {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir_ = std::string(temp) + "zfxdelay" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(++counter_);
        CreateDirectoryA(dir_.c_str(), nullptr);
        const ZkDocumentSetup setup{rate, channels, 16, blockSize, dir_.c_str()};
        sf_ = ZkCreateDocument(&setup, samples.data(), int32_t(samples.size()) / channels);
        EXPECT_NE(nullptr, sf_) << ZkLastError();
    }
    ~Doc() {
        if (sf_) ZkCloseDocument(sf_);
        RemoveDirectoryA((dir_ + "\\ZELMAWRK.TMP").c_str());
        DeleteFileA((dir_ + "\\short.raw").c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;

    SoundFile* get() const { return sf_; }
    operator SoundFile*() const { return sf_; }
    SoundFile* operator->() const { return sf_; }
    const std::string& dir() const { return dir_; }

    Doc& Select(int32_t first, int32_t last, int channelSelect = 2) {
        sf_->selStart = first;
        sf_->selEnd = last;
        sf_->channelSelect = channelSelect;
        return *this;
    }
    std::vector<int16_t> Samples() const {
        std::vector<int16_t> out(size_t(sf_->lengthSamples) * sf_->channels);
        EXPECT_EQ(sf_->lengthSamples, ZkReadFrames(sf_, 0, sf_->lengthSamples, out.data()));
        return out;
    }
    std::vector<int16_t> Channel(int channel) const {
        const std::vector<int16_t> all = Samples();
        std::vector<int16_t> out;
        for (size_t i = size_t(channel); i < all.size(); i += size_t(sf_->channels)) {
            out.push_back(all[i]);
        }
        return out;
    }

  private:
    static inline int counter_ = 0;
    std::string dir_;
    SoundFile* sf_ = nullptr;
};

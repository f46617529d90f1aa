// Records the calls of the six channel routines that the plug-in's code makes (by replacing
// their import slots in this test program for one scope) and passes each on to the real kernel.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "import_slot.h"
#include "undo_progress.h"
#include "zelkrn32.h"

class MixSpy {
  public:
    MixSpy() {
        Calls().clear();
        Hook("MonoToStereoConvert", &real().monoToStereo, MonoToStereo);
        Hook("StereoToMonoConvert", &real().stereoToMono, StereoToMono);
        Hook("ZmMonoToMonoMix", &real().monoMix, MonoMix);
        Hook("ZmMonoToStereoMix", &real().monoStereoMix, MonoStereoMix);
        Hook("ZmStereoToMonoMix", &real().stereoMonoMix, StereoMonoMix);
        Hook("ZmStereoToStereoMix", &real().stereoMix, StereoMix);
    }
    ~MixSpy() {
        // A vector doesn't promise the order in which it destroys its elements, so they are
        // removed one by one.
        while (!hooks_.empty())
            hooks_.pop_back(); // the last hooked first
    }
    MixSpy(const MixSpy&) = delete;
    MixSpy& operator=(const MixSpy&) = delete;

    // "Name(arguments, cb)" per call; "cb" is ProgressCallback, "other" any other callback.
    static std::vector<std::string>& Calls() {
        // Returned by reference so that the constructor can clear it and Add can append.
        static std::vector<std::string> calls;
        return calls;
    }

  private:
    struct Real {
        decltype(&::MonoToStereoConvert) monoToStereo;
        decltype(&::StereoToMonoConvert) stereoToMono;
        decltype(&::ZmMonoToMonoMix) monoMix;
        decltype(&::ZmMonoToStereoMix) monoStereoMix;
        decltype(&::ZmStereoToMonoMix) stereoMonoMix;
        decltype(&::ZmStereoToStereoMix) stereoMix;
    };
    static Real& real() {
        static Real r;
        return r;
    }
    template <class... Args> static void Add(const char* format, Args... args) {
        char text[160];
        // The longest line, a stereo mix with four 11-character numbers and "other", takes 78
        // characters, so 160 leave room; snprintf would cut a longer one.
        std::snprintf(text, sizeof text, format, args...);
        Calls().emplace_back(text);
    }
    static const char* Cb(ZmProgressCallback cb) { return cb == ProgressCallback ? "cb" : "other"; }

    static int WINAPI MonoToStereo(SoundFile* sf, int zero, ZmProgressCallback cb) {
        Add("MonoToStereoConvert(%d, %s)", zero, Cb(cb));
        return real().monoToStereo(sf, zero, cb);
    }
    static int WINAPI StereoToMono(SoundFile* sf, int zero, ZmProgressCallback cb) {
        Add("StereoToMonoConvert(%d, %s)", zero, Cb(cb));
        return real().stereoToMono(sf, zero, cb);
    }
    static int WINAPI MonoMix(SoundFile* sf, int ll, ZmProgressCallback cb) {
        Add("ZmMonoToMonoMix(%d, %s)", ll, Cb(cb));
        return real().monoMix(sf, ll, cb);
    }
    static int WINAPI MonoStereoMix(SoundFile* sf, int ll, int rl, ZmProgressCallback cb) {
        Add("ZmMonoToStereoMix(%d, %d, %s)", ll, rl, Cb(cb));
        return real().monoStereoMix(sf, ll, rl, cb);
    }
    static int WINAPI StereoMonoMix(SoundFile* sf, int ll, int lr, ZmProgressCallback cb) {
        Add("ZmStereoToMonoMix(%d, %d, %s)", ll, lr, Cb(cb));
        return real().stereoMonoMix(sf, ll, lr, cb);
    }
    static int WINAPI StereoMix(SoundFile* sf, int ll, int lr, int rl, int rr,
                                ZmProgressCallback cb) {
        Add("ZmStereoToStereoMix(%d, %d, %d, %d, %s)", ll, lr, rl, rr, Cb(cb));
        return real().stereoMix(sf, ll, lr, rl, rr, cb);
    }

    template <class F> void Hook(const char* name, F* realSlot, F spy) {
        hooks_.push_back(
            std::make_unique<ImportSlot>("ZELKRN32.dll", name, reinterpret_cast<void*>(spy)));
        if (hooks_.back()->installed()) *realSlot = hooks_.back()->original<F>();
    }
    std::vector<std::unique_ptr<ImportSlot>> hooks_;
};

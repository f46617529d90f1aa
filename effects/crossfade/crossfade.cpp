// Crossfade Loop: smoothing the seams of a sample loop.
//
// Two crossfades, each over L frames, a percentage of the loop length (S first frame, E last):
//
//   loop crossfade       B = the last L frames of the loop (from E - L + 1) takes in
//                        A = the L frames just before the loop (from S - L), so that the loop
//                        end runs into the loop start when playback jumps back;
//   post-loop crossfade  B = the L frames after the loop (from E + 1) takes in
//                        A = the first L frames of the loop (from S), so that leaving the loop
//                        runs into what follows.
//
// Weight law, with K = 100 x 8,388,607 the full sample and i the frame within the crossfade:
// w(i) = K * i / L (64-bit, truncating). The loop crossfade gives A w(i) and B K - w(i): its
// first frame keeps B, its last frame is almost all A. The post-loop crossfade gives A K - w(i)
// and B w(i): the first frame after the loop becomes the loop's first frame and the data
// returns to its own values. Each weight is kept as base x 8,388,607 + slope x i / L; the two
// weights of a frame add up to K, and each product is divided by K on its own before the sum,
// so full-scale samples of the same sign stay inside the 16-bit range.
//
// The data moves through the target's audio stream, block A and block B at most one transfer
// each; only B is written back.
#include "crossfade/crossfade.h"

#include <initializer_list>

#include "commands.h"
#include "crossfade/crossfade_ids.h"
#include "reverse/block_stream.h"

// clang-format off
const CrossfadePresetRow g_crossfadePresets[2] = {
    {nullptr,                            {kSustainingLoop, 1, 25, 0, 25}},
    {"Crossfade Sustaining loop (25 %)", {kSustainingLoop, 1, 25, 0, 25}},
};
// clang-format on

int g_releaseLoopAvailable = 0;

namespace {

constexpr uint32_t kLoopCountOffset = 28;
constexpr const char* kTitle = "Crossfade Loop";
constexpr const char* kFormat = "%u%d%u%d%u";
constexpr uint32_t kHelpContext = 2215;
constexpr uint32_t kDialogFlags = kDialogModal | kDialogPreview;

constexpr const char* kNoLoopsText =
    "The Crossfade Loop function requires one or more loops to be defined. There are no loops "
    "defined for the current sample.\n\nLoops can be defined using the Edit Sample option under "
    "the Special menu.";
constexpr const char* kNoLoopsBatchText =
    "The Crossfade Loop function requires one or more loops to be defined. There are no loops "
    "defined in this file.\n\nTo create a batchable preset select a file in the batch list which "
    "has a sample loop.";
constexpr const char* kNoDataBothText =
    "There is no data prior to the start of the loop to allow a Loop Crossfade and no data after "
    "the end of the loop to allow a Post-Loop Crossfade.";
constexpr const char* kNoDataBeforeText =
    "There is no data prior to the start of the loop to allow a Loop Crossfade.";
constexpr const char* kNoDataAfterText =
    "There is no data after the end of the loop to allow a Post-Loop Crossfade.";

} // namespace

uint32_t SampleLoopCount(SoundFile* sf) {
    // A file without sampler information is a file without loops.
    if (!sf->sampleLoops || !GetPcmRiffLoop(sf)) return 0;
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sf->sampleLoops) +
                                              kLoopCountOffset);
}

const SampleLoopRecord* GetSampleLoop(SoundFile* sf, uint32_t whichLoop) {
    if (!sf->sampleLoops) return nullptr;
    const auto* first = static_cast<const SampleLoopRecord*>(GetPcmRiffLoop(sf));
    if (!first) return nullptr;
    if (whichLoop == kReleaseLoop && SampleLoopCount(sf) > 1) return first + 1;
    return first;
}

int32_t CrossfadeLength(SoundFile* source, uint32_t percent, int post, uint32_t whichLoop) {
    const SampleLoopRecord* loop = GetSampleLoop(source, whichLoop);
    if (!loop) return 0;
    const int64_t start = loop->start, end = loop->end;
    int64_t length = ((end - start + 1) * int64_t(percent)) / 100;
    if (!post) {
        if (length > start) length = start;
    } else {
        const int64_t after = int64_t(source->lengthSamples) - end - 1;
        if (length > after) length = after;
    }
    // A loop record whose end lies before its start gives no crossfade at all.
    return length < 0 ? 0 : static_cast<int32_t>(length);
}

int CrossfadeBlock(CrossfadeState* state, int32_t samples) {
    if (state->length <= 0 || state->channels <= 0) return 0;
    const int32_t channels = state->channels;
    const int32_t frames = samples / channels;
    int16_t* a = state->bufferA;
    int16_t* b = state->bufferB;
    for (int32_t f = 0; f < frames; ++f) {
        const int64_t i = state->position;
        const int64_t weightA = state->baseA * kCrossfadeUnit + (state->slopeA * i) / state->length;
        const int64_t weightB = state->baseB * kCrossfadeUnit + (state->slopeB * i) / state->length;
        for (int32_t c = 0; c < channels; ++c, ++a, ++b) {
            const int64_t out = (weightA * *a) / kCrossfadeScale + (weightB * *b) / kCrossfadeScale;
            *b = static_cast<int16_t>(ClampSample(out));
        }
        if (state->position < state->length) ++state->position;
    }
    return 0;
}

int RunCrossfade(SoundFile* source, SoundFile* target, ZmAudioStream* stream, int16_t* bufferA,
                 int16_t* bufferB, int32_t loopStart, int32_t loopEnd, uint32_t percent, int post,
                 uint32_t whichLoop) {
    const int32_t m = ZmAudioStream_GetMetric(stream, 2);
    const int32_t length = CrossfadeLength(source, percent, post, whichLoop);
    CrossfadeState state{};
    state.channels = target->channels;
    state.length = length;
    state.bufferA = bufferA;
    state.bufferB = bufferB;
    int32_t pA, pB;
    if (!post) {
        pA = loopStart - length;
        pB = loopEnd - length + 1;
        state.baseA = 0, state.slopeA = kCrossfadeScale;
        state.baseB = 100, state.slopeB = -kCrossfadeScale;
    } else {
        pA = loopStart;
        pB = loopEnd + 1;
        state.baseA = 100, state.slopeA = -kCrossfadeScale;
        state.baseB = 0, state.slopeB = kCrossfadeScale;
    }

    ProgressInitEx(nullptr, g_progress, kTitle, length);
    int result = 0;
    if (length > 0 && m < 1) result = kResultFailed; // a stream that moves nothing
    for (int32_t done = 0; result == 0 && done < length;) {
        if (!ProgressUpdateEx(g_progress, 0, done, 1)) {
            result = kResultCancelled;
            break;
        }
        const int32_t n = length - done < m ? length - done : m;
        int32_t got = 0;
        if ((result = ReadBlock(stream, pA, bufferA, n, &got)) != 0) break;
        if ((result = ReadBlock(stream, pB, bufferB, n, &got)) != 0) break;
        CrossfadeBlock(&state, state.channels * got);
        if ((result = WriteBlock(stream, pB, bufferB, got, kResultShort)) != 0) break;
        pA += got;
        pB += got;
        done += got;
    }
    ProgressEnd(g_progress);
    return result;
}

int CrossfadeLoop(SoundFile* source, SoundFile* target, CrossfadeParams* params, int preview) {
    const SampleLoopRecord* loop = GetSampleLoop(source, params->whichLoop);
    if (!loop) return kResultFailed;
    const int32_t start = loop->start, end = loop->end;

    bool loopOn = params->loopFade != 0;
    bool postOn = params->postFade != 0;
    const bool noBefore = loopOn && start == 0;
    const bool noAfter = postOn && !(target->lengthSamples - 1 > end);
    if ((noBefore || noAfter) && !(target->fileFlags & kFileFlagBatch)) {
        int answer;
        if (noBefore && noAfter)
            answer = ZmMsgBox(nullptr, MB_ICONINFORMATION | MB_OK, kNoDataBothText);
        else
            answer = ZmMsgBox(nullptr, MB_ICONINFORMATION | MB_OKCANCEL,
                              noBefore ? kNoDataBeforeText : kNoDataAfterText);
        if (answer == IDCANCEL) return kResultFailed;
    }
    loopOn = loopOn && !noBefore;
    postOn = postOn && !noAfter;
    if (!loopOn && !postOn) return kResultFailed;

    if (!preview) {
        const int32_t loopLength =
            loopOn ? CrossfadeLength(source, params->loopPercent, 0, params->whichLoop) : 0;
        const int32_t postLength =
            postOn ? CrossfadeLength(source, params->postPercent, 1, params->whichLoop) : 0;
        const int32_t first = loopOn ? end - loopLength + 1 : end + 1;
        const int32_t count = loopLength + postLength;
        if (CreateSelectionUndo(target, kTitle, first, target->channels * count) == -1)
            return kResultNoUndo;
    }

    BlockStream io;
    if (const int e = io.Open(target)) return e;
    int result = 0;
    if (loopOn)
        result = RunCrossfade(source, target, io.stream, io.a, io.b, start, end,
                              params->loopPercent, 0, params->whichLoop);
    if (result == 0 && postOn)
        result = RunCrossfade(source, target, io.stream, io.a, io.b, start, end,
                              params->postPercent, 1, params->whichLoop);
    io.Close();
    target->updateFlags = kUpdateInPlace;
    return result;
}

int ValidateCrossfadeParams(HWND, CrossfadeParams* params) {
    if (g_releaseLoopAvailable) {
        if (params->whichLoop < kSustainingLoop) params->whichLoop = kSustainingLoop;
        if (params->whichLoop > kReleaseLoop) params->whichLoop = kReleaseLoop;
    } else {
        params->whichLoop = kSustainingLoop;
    }
    for (uint32_t* percent : {&params->loopPercent, &params->postPercent}) {
        if (*percent < kCrossfadePercentMin) *percent = kCrossfadePercentMin;
        if (*percent > kCrossfadePercentMax) *percent = kCrossfadePercentMax;
    }
    return 1;
}

int WINAPI CrossfadeLoopProc(SoundFile* sf) {
    const uint32_t loops = SampleLoopCount(sf);
    if (loops == 0) {
        ZmMsgBox(nullptr, MB_ICONINFORMATION,
                 (sf->fileFlags & kFileFlagBatch) ? kNoLoopsBatchText : kNoLoopsText);
        return kResultFailed;
    }
    g_releaseLoopAvailable = loops > 1 ? 1 : 0;

    CrossfadeParams params = g_crossfadePresets[0].values;
    const int dialog =
        RunPresetDialog(sf, IDD_CROSSFADE_LOOP, kTitle, CrossfadeLoopDlgProc, kFormat, kHelpContext,
                        &params, sizeof(params), DialogFlagsFor(sf, kDialogFlags));
    if (dialog < 0) return kResultFailed;
    if (!ValidateCrossfadeParams(sf->hwndOwner, &params)) {
        MessageBeep(0);
        return kResultFailed;
    }
    if (!params.loopFade && !params.postFade) return dialog;

    ProgressPrepare(nullptr, g_progress, 0, 0, 0);
    const int result = CrossfadeLoop(sf, sf, &params, 0);
    ProgressUnprepare(g_progress);
    return result;
}

// The player: four buffers of a fortieth of a second each keep about 100 ms queued at the device;
// the thread refills each as the device hands it back (CALLBACK_EVENT) and reads the device's
// position at every wake-up, at least every 20 ms.
#include "window/player.h"

#include <mmsystem.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "document/bytes.h"
#include "document/wav.h"
#include "document/wav_file.h"
#include "window/lazy_imports.h"
#include "zelusr32_ext.h"

namespace zm {
namespace {

// Plays a range of a document on a worker thread, into the wave device or a WAV file. Play ends
// the previous playback, clamps the range, flushes the document, opens its data file and the
// device, and hands them to the thread in a shared Session. Run pulls samples through
// Session::Read, publishes the position atomically and ends in Finish, which posts the notice.
// Stop raises the session's flag and joins the thread, so none is running when it returns. The
// mutex guards the settings and the error text.
constexpr int kBuffers = 4;
constexpr int kBuffersPerSecond = 40;

std::string WaveOutErrorText(MMRESULT code) {
    char text[MAXERRORLENGTH] = {};
    if (lazy::waveOutGetErrorTextA(code, text, sizeof text) == MMSYSERR_NOERROR && text[0])
        return text;
    return "wave output error " + std::to_string(code);
}

// Besides the three codes for no usable driver or device, a system without wave outputs counts as
// missing whatever the code was, so Play answers NoDevice and not Failed.
bool IsMissingDevice(MMRESULT code) {
    return code == MMSYSERR_NODRIVER || code == MMSYSERR_BADDEVICEID ||
           code == MMSYSERR_NOTENABLED || lazy::waveOutGetNumDevs() == 0;
}

// The derived fields must agree with each other or the device refuses the format: 16-bit stereo at
// 44100 Hz gives a block of 4 bytes and 176400 bytes a second.
WAVEFORMATEX FormatOf(int32_t samplesPerSec, int channels) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

} // namespace

// What one playback needs, copied from the document so the thread never touches the record.
struct Player::Session {
    HANDLE data = INVALID_HANDLE_VALUE; // the working data file, our own read handle
    int64_t dataOffset = 0;
    int channels = 1;    // of the document
    int outChannels = 1; // played
    int pick = 0;        // the channel played when one of two
    int32_t samplesPerSec = 0;
    PlayRange range;
    std::string file; // "" for the device
    HWAVEOUT wave = nullptr;
    HANDLE event = nullptr;
    std::atomic<bool> stop{false};
    uint32_t id = 0; // Player::playId() of this playback
    std::vector<int16_t> scratch;

    // Runs when the last shared_ptr goes, which may be Play's local one after a failed start. The
    // wave handle is not closed here: Run closes it itself, before the event it signals goes away.
    ~Session() {
        if (data != INVALID_HANDLE_VALUE) CloseHandle(data);
        if (event) CloseHandle(event);
    }

    // The document frame that output frame `n` plays.
    int32_t FrameOf(int64_t n) const {
        const int64_t count = std::max(range.count, 1);
        // With first 100 and count 50, output frame 120 is document frame 120 in a loop (120 % 50
        // = 20) and 149, the last one, when played once.
        const int64_t at = range.looped ? n % count : std::min(n, count - 1);
        return range.first + static_cast<int32_t>(at);
    }

    // Output frames [n, n + count) (wrapping round a loop) into `out`, in the played channels.
    bool Read(int64_t n, int32_t count, int16_t* out) {
        while (count > 0) {
            const int64_t within = range.looped ? n % range.count : n;
            // One run stops at the end of the range, and a loop goes on from its start: with 50
            // frames in the range, 30 asked from n = 40 are read as 10 at 40 and then 20 at 0.
            const int32_t run =
                static_cast<int32_t>(std::min<int64_t>(count, range.count - within));
            if (run <= 0) return false;
            const int64_t frame = range.first + within;
            scratch.resize(static_cast<size_t>(run) * channels);
            LARGE_INTEGER at;
            at.QuadPart = dataOffset + frame * channels * 2;
            DWORD got = 0;
            const DWORD bytes = static_cast<DWORD>(scratch.size() * 2);
            // A short read counts as a failure, so stale scratch samples are not played.
            if (!SetFilePointerEx(data, at, nullptr, FILE_BEGIN) ||
                !ReadFile(data, scratch.data(), bytes, &got, nullptr) || got != bytes)
                return false;
            if (outChannels == channels) {
                std::copy(scratch.begin(), scratch.end(), out);
            } else {
                for (int32_t f = 0; f < run; ++f)
                    out[f] = scratch[static_cast<size_t>(f) * channels + pick];
            }
            out += static_cast<size_t>(run) * outChannels;
            n += run;
            count -= run;
        }
        return true;
    }
};

Player::Player() = default;

Player::~Player() {
    Stop();
}

void Player::SetOutputFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    outputFile_ = path;
}

std::string Player::outputFile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputFile_;
}

void Player::SetNotify(HWND window, UINT message) {
    std::lock_guard<std::mutex> lock(mutex_);
    notifyWindow_ = window;
    notifyMessage_ = message;
}

std::string Player::LastError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

PlayStart Player::Play(SoundFile* sf, const PlayRange& requested, std::string* error) {
    // Must come first: assigning to thread_ while it is still joinable would end the program.
    Stop();
    PlayRange range = requested;
    range.first = std::max(range.first, 0);
    // In a sound of 1000 frames, 500 asked from 900 become 100; a start past the end gives a count
    // of zero or less, refused below.
    range.count = std::min(range.count, sf->lengthSamples - range.first);
    if (range.count <= 0) {
        Fail(error, "there is nothing to play");
        return PlayStart::Failed;
    }
    if (FlushBuffer(sf) != 0) {
        Fail(error, "the document's changes could not be written to its data file");
        return PlayStart::Failed;
    }
    auto session = std::make_shared<Session>();
    session->channels = sf->channels;
    session->outChannels = sf->channels == 2 && range.channelSelect != 2 ? 1 : sf->channels;
    session->pick = range.channelSelect == 1 ? 1 : 0;
    session->samplesPerSec = sf->samplesPerSec;
    session->dataOffset = sf->dataOffset;
    session->range = range;
    session->file = outputFile();
    session->data = CreateFileA(sf->dataPath, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (session->data == INVALID_HANDLE_VALUE) {
        Fail(error, "cannot read the document's data file: " + SystemErrorText(GetLastError()));
        return PlayStart::Failed;
    }
    if (session->file.empty()) {
        session->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        const WAVEFORMATEX format = FormatOf(sf->samplesPerSec, session->outChannels);
        const MMRESULT opened =
            session->event
                ? lazy::waveOutOpen(&session->wave, WAVE_MAPPER, &format,
                                    reinterpret_cast<DWORD_PTR>(session->event), 0, CALLBACK_EVENT)
                : MMSYSERR_NOMEM;
        if (opened != MMSYSERR_NOERROR) {
            session->wave = nullptr;
            if (IsMissingDevice(opened)) {
                Fail(error, "no audio device");
                return PlayStart::NoDevice;
            }
            Fail(error, "the audio device cannot play this sound: " + WaveOutErrorText(opened));
            return PlayStart::Failed;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_.clear();
    }
    // The id, position and playing flag are set before the thread exists: a very short playback
    // could otherwise run Finish first and then be marked as playing for good.
    session->id = ++playId_;
    session_ = session;
    position_ = range.first;
    playing_ = true;
    // The lambda holds its own reference, so the session lives until Run returns.
    thread_ = std::thread([this, session] { Run(session); });
    return PlayStart::Started;
}

void Player::Stop() {
    // The flag goes up before the join, or the wait would last until the range ended by itself,
    // and for a loop on the device forever. A thread that already finished is still joined here.
    if (session_) session_->stop = true;
    if (thread_.joinable()) thread_.join();
    session_.reset();
}

// Runs on the playback thread. The window and message are copied under the lock and used after it;
// posting does not wait for the window's thread, which may be blocked in Stop joining this one.
void Player::Finish(const Session& session, int how, const std::string& error) {
    HWND window;
    UINT message;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error.empty()) lastError_ = error;
        window = notifyWindow_;
        message = notifyMessage_;
    }
    position_ = -1;
    playing_ = false;
    if (window)
        PostMessageA(window, message, static_cast<WPARAM>(how), static_cast<LPARAM>(session.id));
}

void Player::Run(std::shared_ptr<Session> session) {
    Session& s = *session;
    const PlayRange& range = s.range;
    if (!s.file.empty()) {
        // Into a file: the whole output in one save, read piece by piece as the writer asks.
        const int passes =
            range.looped && range.count <= INT32_MAX / kFileLoopPasses ? kFileLoopPasses : 1;
        WavSaveData data;
        data.format.samplesPerSec = s.samplesPerSec;
        data.format.channels = s.outChannels;
        data.format.bitsPerSample = 16;
        // Cannot overflow: two passes are made only when count is at most INT32_MAX / 2; a longer
        // loop is written once.
        data.frames = range.count * passes;
        // A stop and a read error both make readFrames return false; this flag tells them apart
        // after the save.
        bool stopped = false;
        data.readFrames = [&](int32_t first, int32_t count, int16_t* out) {
            if (s.stop) {
                stopped = true;
                return false;
            }
            if (!s.Read(first, count, out)) return false;
            position_ = s.FrameOf(static_cast<int64_t>(first) + count - 1);
            return true;
        };
        std::string why;
        const bool saved = SaveAtomically(
            s.file, [&](ByteSink& sink, std::string* e) { return WriteWav(sink, data, e); }, &why);
        if (stopped) return Finish(s, 2, "");
        return saved ? Finish(s, 1, "") : Finish(s, 0, "cannot write the playback file: " + why);
    }

    // At 44100 Hz a buffer holds 1102 frames and four hold 4408, about 100 ms. The floor of 64
    // applies to rates below 2560.
    const int32_t bufferFrames = std::max(s.samplesPerSec / kBuffersPerSecond, 64);
    std::vector<int16_t> buffers[kBuffers];
    WAVEHDR headers[kBuffers] = {};
    bool queued[kBuffers] = {};
    const int64_t total = range.looped ? INT64_MAX : range.count;
    int64_t produced = 0;
    int64_t played = 0;
    DWORD lastReported = 0;
    std::string failure;
    int how = 1;
    for (;;) {
        if (s.stop) {
            how = 2;
            break;
        }
        for (int i = 0; i < kBuffers && produced < total && failure.empty(); ++i) {
            WAVEHDR& h = headers[i];
            if (queued[i] && (h.dwFlags & WHDR_DONE) == 0) continue;
            // Unprepared before the resize below, which may move the memory the header points to.
            if (queued[i]) lazy::waveOutUnprepareHeader(s.wave, &h, sizeof h);
            queued[i] = false;
            const int32_t n =
                static_cast<int32_t>(std::min<int64_t>(bufferFrames, total - produced));
            buffers[i].resize(static_cast<size_t>(n) * s.outChannels);
            if (!s.Read(produced, n, buffers[i].data())) {
                failure = "cannot read the document's data file while playing";
                break;
            }
            h = WAVEHDR{};
            h.lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            h.dwBufferLength = static_cast<DWORD>(buffers[i].size() * 2);
            MMRESULT r = lazy::waveOutPrepareHeader(s.wave, &h, sizeof h);
            if (r == MMSYSERR_NOERROR) r = lazy::waveOutWrite(s.wave, &h, sizeof h);
            if (r != MMSYSERR_NOERROR) {
                failure = "the audio device stopped: " + WaveOutErrorText(r);
                break;
            }
            queued[i] = true;
            produced += n;
        }
        if (!failure.empty()) {
            how = 0;
            break;
        }
        // The device counts in a 32-bit field: follow it by differences so it may wrap.
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (lazy::waveOutGetPosition(s.wave, &time, sizeof time) == MMSYSERR_NOERROR &&
            time.wType == TIME_SAMPLES) {
            // Unsigned subtraction survives the wrap: going from 4294967290 to 5 adds 11.
            played += static_cast<DWORD>(time.u.sample - lastReported);
            lastReported = time.u.sample;
        }
        // Capped at the last frame produced, so the play line cannot run ahead of the data;
        // FrameOf folds a loop back into the range.
        position_ = s.FrameOf(std::min(played, std::max<int64_t>(produced - 1, 0)));
        bool busy = false;
        for (int i = 0; i < kBuffers; ++i)
            busy = busy || (queued[i] && (headers[i].dwFlags & WHDR_DONE) == 0);
        // Everything produced is not yet everything heard: the loop stays until the device has
        // returned the last buffer.
        if (produced >= total && !busy) break;
        // Wakes for a returned buffer or after 20 ms, which also bounds how long a stop goes
        // unnoticed here.
        WaitForSingleObject(s.event, 20);
    }
    // Order matters: the reset makes the device give back all its buffers, unprepare fails on one
    // still queued, and the close fails while any are outstanding. The sample vectors must live
    // until then.
    lazy::waveOutReset(s.wave);
    for (int i = 0; i < kBuffers; ++i)
        if (queued[i]) lazy::waveOutUnprepareHeader(s.wave, &headers[i], sizeof headers[i]);
    lazy::waveOutClose(s.wave);
    s.wave = nullptr;
    Finish(s, how, failure);
}

bool AudioDeviceAvailable(int32_t samplesPerSec, std::string* why) {
    if (lazy::waveOutGetNumDevs() == 0) return Fail(why, "no audio device");
    const WAVEFORMATEX format = FormatOf(samplesPerSec, 2);
    // A query only: no handle is passed and no device stays open.
    const MMRESULT r = lazy::waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY);
    if (r == MMSYSERR_NOERROR) return true;
    if (IsMissingDevice(r)) return Fail(why, "no audio device");
    return Fail(why, "the audio device cannot play 16-bit stereo at " +
                         std::to_string(samplesPerSec) + " Hz: " + WaveOutErrorText(r));
}

namespace {

int WINAPI PreviewPlay(void* context, SoundFile* copy, int32_t first, int32_t count,
                       int32_t channelSelect, int32_t looped) {
    PlayRange range;
    range.first = first;
    range.count = count;
    range.channelSelect = channelSelect;
    range.looped = looped != 0;
    std::string why;
    switch (static_cast<Player*>(context)->Play(copy, range, &why)) {
    case PlayStart::Started:
        return 1;
    case PlayStart::NoDevice:
        return -1;
    default:
        return 0;
    }
}

void WINAPI PreviewStop(void* context) {
    static_cast<Player*>(context)->Stop();
}

} // namespace

void ConnectPreviewPlayer(Player* player) {
    if (player == nullptr) {
        ZuSetPreviewPlayer(nullptr);
        return;
    }
    ZuPreviewPlayer hooks{};
    hooks.context = player;
    hooks.play = PreviewPlay;
    hooks.stop = PreviewStop;
    ZuSetPreviewPlayer(&hooks);
}

} // namespace zm

// Playback of a document: a range played once or looped until stopped, through the wave output
// device (winmm waveOut) on a thread of its own with about 100 ms of buffering, or, as a setting,
// into a WAV file instead (so tests hear what was played).
//
// The thread reads the document's working data file through a handle of its own, in pieces of
// a buffer's length, never through the kernel (which is used on the window's thread only);
// Play writes the cache window back first. So the document must not change while it plays:
// stop the player before running a command, undo, redo, loading or closing it.
//
// The position is what the device reports as played, mapped onto the range (and wrapped for a
// loop): the frame being heard now, for the play line and the status bar.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sound_file.h"

namespace zm {

struct PlayRange {
    int32_t first = 0; // first frame
    int32_t count = 0; // frames
    // Stereo only: 0 or 1 plays that channel alone (as mono), 2 both. Ignored for mono.
    int channelSelect = 2;
    bool looped = false; // until stopped (into a file: kFileLoopPasses times)
};

enum class PlayStart {
    Started,
    NoDevice, // no wave output device: say so once, everything else works
    Failed,   // the reason in `error`
};

class Player {
  public:
    // A looped range played into a file is written this many times, then playback ends.
    static constexpr int kFileLoopPasses = 2;

    Player();
    ~Player(); // stops
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // "" plays on the device (the default); a path sends playback to that WAV file (16-bit,
    // the range's channels and rate), written through a temporary file and complete when the
    // playback ends on its own. As fast as the disk allows, not in real time.
    void SetOutputFile(const std::string& path);
    std::string outputFile() const;

    // Whenever playback ends (on its own, failed or stopped) `message` is posted to `window`
    // with wParam 1 when it played to its end, 0 when it failed, 2 when it was stopped, and
    // lParam the playId() of that playback: a notice of an earlier playback (stopped by a new
    // Play) may arrive after the new one started.
    void SetNotify(HWND window, UINT message);
    // The id of the latest playback that Play started (1, 2, ...; 0 before the first).
    uint32_t playId() const { return playId_; }

    // Starts playing `range` of `sf`, stopping what played before. On the window's thread.
    PlayStart Play(SoundFile* sf, const PlayRange& range, std::string* error);
    // Stops and waits for the thread; nothing when not playing.
    void Stop();

    bool playing() const { return playing_.load(); }
    // The document frame being heard, or -1 when not playing.
    int32_t Position() const { return playing_.load() ? position_.load() : -1; }
    // Why the last playback failed on its thread ("" when it did not).
    std::string LastError() const;

  private:
    struct Session;
    void Run(std::shared_ptr<Session> session);
    void Finish(const Session& session, int how, const std::string& error);

    mutable std::mutex mutex_; // guards outputFile_, lastError_, notify
    std::string outputFile_;
    std::string lastError_;
    HWND notifyWindow_ = nullptr;
    UINT notifyMessage_ = 0;
    std::thread thread_;
    std::shared_ptr<Session> session_;
    std::atomic<bool> playing_{false};
    std::atomic<int32_t> position_{-1};
    uint32_t playId_ = 0;
};

// Whether a wave output device can be opened for 16-bit stereo at `samplesPerSec`. False with
// a one-line reason ("no audio device").
bool AudioDeviceAvailable(int32_t samplesPerSec, std::string* why);

// Hands `player` to the interface library, so the Preview button of every command dialog plays
// its preview copy through it (Crossfade Loop's looped play range until stopped). Null gives the
// interface library back its own playback. The player must outlive the connection.
void ConnectPreviewPlayer(Player* player);

} // namespace zm

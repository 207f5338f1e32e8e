#pragma once
// The video player's back end (libmpv): opens and streams one URL, decodes off the main thread and draws
// each new frame into memory on a thread of its own. Everything here is called on the main thread and
// returns at once (dropping a back end too: its decoder is ended on another thread); what happened since
// the last call comes out of Poll.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class VideoPlayback {
  public:
    enum class Audio { Device, Silent };

    struct Status {
        bool prepared = false;  // the first frame (or, without a picture, the sound) is ready
        bool failed = false;
        std::string error;
        bool ended = false;  // reached the end (and, kept open, stands on the last frame)
    };

    // Starts opening `url`, paused or playing once it is ready. A back end that cannot start reports the
    // failure from its first Poll.
    VideoPlayback(const std::string& url, bool paused, bool loop, Audio audio);
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    void SetPaused(bool paused);
    void SeekToStart();
    // 0..1.
    void SetVolume(float volume);
    void SetLoop(bool loop);

    // What changed since the last call; never blocks.
    Status Poll();
    // The newest frame drawn since the last call, as RGBA rows (alpha 255); false when there is none.
    bool TakeFrame(int& width, int& height, std::vector<uint8_t>& rgba);

    double position() const { return _position; }
    double duration() const { return _duration; }
    // The volume the decoder plays at, 0..100, asked of it now (blocks until it answers: for tests).
    double ReadVolume() const;

    // The decoder and its threads (inside the back end only).
    struct State;

  private:
    std::unique_ptr<State> _state;
    double _position = 0;
    double _duration = 0;
};

}  // namespace platform

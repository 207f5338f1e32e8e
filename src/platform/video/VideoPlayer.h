#pragma once
// Plays a video file streamed from a URL (MP4, H.264 and AAC) into a UI image: it prepares (opens the
// stream and decodes the first frame), plays, pauses, and reports, on the main thread, when preparation
// has finished and when an error ends the video. Decoding and drawing run inside the back end, off the
// frame loop, which only picks up the newest frame once per frame and never waits for one. Sound plays at
// the app's global volume (AudioListener); without a sound device it is decoded and dropped, so a headless
// run still prepares, plays and reports.
#include <memory>
#include <string>

#include "platform/assets/PixelTexture.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/video/PlayerEvent.h"

namespace platform {

class VideoPlayback;

class VideoPlayer : public Component {
  public:
    VideoPlayer();
    ~VideoPlayer() override;

    std::string url;
    // Where the frames are drawn; the image's own object when not set.
    Ref<Image> targetImage;
    bool playOnAwake = false;
    bool isLooping = false;

    PlayerEvent<VideoPlayer&> prepareCompleted;
    PlayerEvent<VideoPlayer&, const std::string&> errorReceived;

    // Opens `url` anew and prepares it, paused. A video that is already being prepared or played from
    // another URL is dropped first.
    void Prepare();
    // Plays: prepares first when needed; after the end it starts again from the beginning.
    void Play();
    void Pause();
    // Drops the video (the image keeps its last frame).
    void Stop();

    bool isPrepared() const { return _prepared; }
    bool isPlaying() const { return _playback && _prepared && !_paused && !_ended; }
    bool isPaused() const { return _paused; }
    // The size of the frames shown, 0 until the first one.
    int width() const { return _frame ? _frame->width() : 0; }
    int height() const { return _frame ? _frame->height() : 0; }
    // Seconds into the video, and its length (0 while not known).
    double time() const;
    double length() const;
    // Frames shown since the last Prepare or Play that opened the URL.
    uint64_t frameCount() const { return _frames; }
    // The volume the decoder plays at, 0..100, or -1 without a video (asked of the decoder: for tests).
    double decoderVolume() const;

    template <class V>
    void Reflect(V& v) {
        v("url", url);
        v("targetImage", targetImage);
        v("playOnAwake", playOnAwake);
        v("isLooping", isLooping);
    }
    static void Handlers(HandlerTable<VideoPlayer>& h) {
        h.Add("Prepare", &VideoPlayer::Prepare);
        h.Add("Play", &VideoPlayer::Play);
        h.Add("Pause", &VideoPlayer::Pause);
        h.Add("Stop", &VideoPlayer::Stop);
    }
    void DescribeForAutomation(Json& out) const override;

  protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Open(bool paused);
    void ShowFrame();

    std::unique_ptr<VideoPlayback> _playback;
    std::shared_ptr<PixelTexture> _frame;
    std::vector<uint8_t> _incoming;
    std::string _openedUrl;
    bool _prepared = false;
    bool _paused = true;
    bool _ended = false;
    float _volume = -1;
    uint64_t _frames = 0;
};

}  // namespace platform

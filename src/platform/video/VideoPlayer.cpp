/*
 * Drives one video from the frame loop: Update passes the global volume on, polls the back end,
 * shows the newest frame in a UI image and then tells the listeners. Open replaces the back end
 * and resets the playing state. A null back end stands for no video, whether it was never opened,
 * was stopped or has failed, and Play then opens one.
 */
#include "platform/video/VideoPlayer.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Json.h"
#include "platform/video/VideoPlayback.h"

namespace platform {

// Defined here, where VideoPlayback is a complete type, as the unique_ptr needs to delete it.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Open(bool paused) {
    _playback.reset();
    _prepared = false;
    _ended = false;
    _paused = paused;
    _frames = 0;
    _openedUrl = url;
    const auto audio = AudioEngine::HasDevice() ? VideoPlayback::Audio::Device : VideoPlayback::Audio::Silent;
    _playback = std::make_unique<VideoPlayback>(url, paused, isLooping, audio);
    _volume = AudioListener::Volume();
    _playback->SetVolume(_volume);
}

void VideoPlayer::Prepare() {
    Open(true);
}

void VideoPlayer::Play() {
    // Setting `url` to another address makes the next Play open that one instead of resuming.
    if (!_playback || _openedUrl != url) {
        Open(false);
        return;
    }
    if (_ended) {
        _playback->SeekToStart();
        _ended = false;
    }
    _paused = false;
    _playback->SetPaused(false);
}

void VideoPlayer::Pause() {
    _paused = true;
    if (_playback) _playback->SetPaused(true);
}

void VideoPlayer::Stop() {
    _playback.reset();
    _prepared = false;
    _paused = true;
    _ended = false;
}

double VideoPlayer::time() const {
    return _playback ? _playback->position() : 0;
}

double VideoPlayer::length() const {
    return _playback ? _playback->duration() : 0;
}

double VideoPlayer::decoderVolume() const {
    return _playback ? _playback->ReadVolume() : -1;
}

void VideoPlayer::Start() {
    if (playOnAwake && !url.empty() && !_playback) Play();
}

void VideoPlayer::OnDisable() {
    // A hidden player keeps its place but makes no sound.
    if (_playback && !_paused) {
        _playback->SetPaused(true);
        _paused = true;
    }
}

void VideoPlayer::OnDestroy() {
    _playback.reset();
}

void VideoPlayer::ShowFrame() {
    int w = 0, h = 0;
    if (!_playback->TakeFrame(w, h, _incoming)) return;
    // The texture is kept across Stop and Open, so the image holds its last picture until a new
    // one arrives.
    if (!_frame) {
        _frame = std::make_shared<PixelTexture>();
        _frame->SetName("video " + url);
    }
    _frame->SetPixels(w, h, std::move(_incoming));
    _incoming = {};
    ++_frames;
    Image* image = targetImage ? targetImage.Get() : GetComponent<Image>();
    if (image && image->sprite != _frame) image->sprite = _frame;
}

void VideoPlayer::Update() {
    if (!_playback) return;
    // Sent to the decoder only when it differs from the value last passed on.
    if (float volume = AudioListener::Volume(); volume != _volume) {
        _volume = volume;
        _playback->SetVolume(volume);
    }
    const VideoPlayback::Status status = _playback->Poll();
    ShowFrame();
    if (status.ended && !isLooping) _ended = true;
    if (status.failed) {
        // Dropped before the listeners run, so one that calls Play opens the video anew.
        _playback.reset();
        _prepared = false;
    }
    // NOTE: a listener may stop, reopen or destroy this player; nothing of it is touched after one runs.
    Ref<VideoPlayer> self(this);
    // If both come in one poll, only the error is reported.
    if (status.prepared && !status.failed) {
        _prepared = true;
        prepareCompleted.Invoke(*this);
    }
    if (status.failed && self) errorReceived.Invoke(*this, status.error);
}

void VideoPlayer::DescribeForAutomation(Json& out) const {
    out["url"] = url;
    out["prepared"] = _prepared;
    out["playing"] = isPlaying();
    out["width"] = width();
    out["height"] = height();
    out["frames"] = _frames;
    out["time"] = time();
}

TERVANE_COMPONENT(VideoPlayer);

}  // namespace platform

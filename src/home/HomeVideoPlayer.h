#pragma once
// The tutorial video of the training tab: streamed from the content server by the training's name into a
// video player, with a loading indicator, a failure marker whose button prepares the same video again, and
// either playing at once or waiting paused with the play button shown.
#include <string>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/video/VideoPlayer.h"

class HomeVideoPlayer : public platform::Component {
  public:
    platform::Ref<platform::VideoPlayer> VideoPlayer;
    platform::Ref<platform::GameObject> PauseVideo;
    platform::Ref<platform::GameObject> PlayVideo;
    platform::Ref<platform::GameObject> VideoLoad;
    platform::Ref<platform::GameObject> VideoFail;
    // Play at once after preparation; when false the video waits paused with the play button shown.
    bool IsPlayin = false;
    std::string _videoName;

    static constexpr const char* kVideoError = "视频加载出错！\n请稍后重试！";

    // The video's address for a training's name (percent-encoded as UTF-8).
    static std::string VideoUrl(const std::string& name);

    void VideoLoading(std::string name);
    void ResterLoading();
    void ButtonPlayVideo();
    void ButtonPauseVideo();
    void PrepareCompleted(platform::VideoPlayer& video);
    void ErrorReceived(platform::VideoPlayer& source, const std::string& message);

    template <class V>
    void Reflect(V& v) {
        v("VideoPlayer", VideoPlayer);
        v("PauseVideo", PauseVideo);
        v("PlayVideo", PlayVideo);
        v("VideoLoad", VideoLoad);
        v("VideoFail", VideoFail);
        v("IsPlayin", IsPlayin);
        v("_videoName", _videoName);
    }
    static void Handlers(platform::HandlerTable<HomeVideoPlayer>& h) {
        h.Add("VideoLoading", &HomeVideoPlayer::VideoLoading);
        h.Add("ResterLoading", &HomeVideoPlayer::ResterLoading);
        h.Add("ButtonPlayVideo", &HomeVideoPlayer::ButtonPlayVideo);
        h.Add("ButtonPauseVideo", &HomeVideoPlayer::ButtonPauseVideo);
    }
};

/*
 * Streams one named video and keeps the loading, failure and play-button objects in step with the
 * player's events. VideoLoading stores the name, restarts the player on the derived address and
 * hands over to PrepareCompleted or ErrorReceived; ResterLoading repeats this with the stored
 * name.
 */
#include "home/HomeVideoPlayer.h"

#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "platform/base/Log.h"
#include "platform/web/Url.h"

namespace {

void SetShown(const platform::Ref<platform::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

// The name is escaped as a single path segment, so a space cannot break the address: "a b" ends in
// "a%20b.mp4".
std::string HomeVideoPlayer::VideoUrl(const std::string& name) {
    return HttpsConfig::ResourceUrl() + "/Tervane/HotUpdateResources/VideoTutorial/" +
           platform::Url::EscapePathSegment(name) + ".mp4";
}

void HomeVideoPlayer::VideoLoading(std::string name) {
    // Stored before anything can return early, because the retry and the error log both read it.
    _videoName = name;
    SetShown(VideoFail, false);
    SetShown(VideoLoad, true);
    if (!VideoPlayer) return;
    // Dropping what the player had makes it prepare anew even for the same address, so that every call
    // ends in one of the two events and the loading indicator never stays up.
    VideoPlayer->Stop();
    VideoPlayer->url = VideoUrl(name);
    platform::Ref<HomeVideoPlayer> self(this);
    // Both handlers are attached before Play, so an event raised while the player starts already
    // finds them.
    VideoPlayer->prepareCompleted.Attach(*this, [self](platform::VideoPlayer& video) {
        if (self) self->PrepareCompleted(video);
    });
    VideoPlayer->errorReceived.Attach(*this,
                                      [self](platform::VideoPlayer& source, const std::string& message) {
                                          if (self) self->ErrorReceived(source, message);
                                      });
    VideoPlayer->Play();
}

void HomeVideoPlayer::PrepareCompleted(platform::VideoPlayer& video) {
    SetShown(VideoLoad, false);
    SetShown(VideoFail, false);
    SetShown(PlayVideo, !IsPlayin);
    // VideoLoading has already called Play, so waiting for the user takes an explicit pause here.
    if (!IsPlayin) video.Pause();
}

void HomeVideoPlayer::ErrorReceived(platform::VideoPlayer&, const std::string& message) {
    SetShown(VideoFail, true);
    SetShown(VideoLoad, false);
    platform::Log::Warning("教程视频加载出错：" + _videoName + " " + message);
    CommonTools::WarningTip(kVideoError);
}

void HomeVideoPlayer::ButtonPlayVideo() {
    if (VideoPlayer) VideoPlayer->Play();
}

void HomeVideoPlayer::ButtonPauseVideo() {
    if (VideoPlayer) VideoPlayer->Pause();
}

void HomeVideoPlayer::ResterLoading() {
    VideoLoading(_videoName);
}

TERVANE_COMPONENT(HomeVideoPlayer);

/*
 * Streams one URL through libmpv and turns its pictures into RGBA buffers in memory. The main
 * thread starts the decoder, sends it commands and drains its events in Poll; libmpv's update
 * callback wakes a drawing thread, which renders into a buffer that TakeFrame swaps out. The
 * picture size goes from the decoder's properties through Poll to the drawing thread, so nothing
 * is drawn until Poll has run. A dropped playback passes its state to a further thread, which
 * shuts the decoder down.
 */
#include "platform/video/VideoPlayback.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/Log.h"

namespace platform {
namespace {

// Larger videos are drawn scaled down to this, keeping their proportions: the software drawing costs
// grow with the pixels, and a tutorial panel needs no more.
constexpr int kMaxWidth = 1280;
constexpr int kMaxHeight = 720;

// Takes the smaller ratio so that both sides fit: 1080x1920 gives min(1.19, 0.375) = 0.375 and
// becomes 405x720. The lower bound matters for very flat videos: 12800x4 would otherwise end at
// height 0.
void Fit(int& width, int& height) {
    if (width <= kMaxWidth && height <= kMaxHeight) return;
    double k = std::min(static_cast<double>(kMaxWidth) / width, static_cast<double>(kMaxHeight) / height);
    width = std::max(1, static_cast<int>(width * k));
    height = std::max(1, static_cast<int>(height * k));
}

}  // namespace

// `mpv` and `render` are set before the drawing thread starts and stay unchanged until it is
// joined, so it reads them without the lock. The plain values below the mutex are read and written
// only under it.
struct VideoPlayback::State {
    mpv_handle* mpv = nullptr;
    // Null after a failed start, which is how the public methods know there is no decoder.
    mpv_render_context* render = nullptr;
    std::string startupError;
    bool startupReported = false;
    bool prepared = false;
    int64_t videoWidth = 0;  // the decoder's display size (main thread)
    int64_t videoHeight = 0;

    // Shared with the drawing thread.
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    bool stopping = false;
    int width = 0;  // the size to draw at, from the decoder's properties
    int height = 0;
    bool resized = false;
    std::vector<uint8_t> latest;  // the newest drawn frame, RGBA
    int latestWidth = 0;
    int latestHeight = 0;
    bool fresh = false;
    std::thread drawer;

    // libmpv calls this from threads of its own and forbids calling back into it from here, so it
    // only raises the flag and leaves the asking to Draw.
    static void OnUpdate(void* self) {
        auto* s = static_cast<State*>(self);
        {
            std::lock_guard lock(s->mutex);
            s->woken = true;
        }
        s->wake.notify_one();
    }

    // The drawing thread: each time the decoder has a new frame (or the size changed), draws it into
    // memory and leaves it for the main thread to take.
    void Draw() {
        std::vector<uint8_t> surface;
        std::vector<uint8_t> frame;
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || woken; });
            if (stopping) return;
            // Cleared before the lock is released, so an update that comes during the drawing sets
            // it again and gets another round.
            woken = false;
            const int w = width, h = height;
            const bool redraw = resized;
            resized = false;
            lock.unlock();
            const uint64_t flags = mpv_render_context_update(render);
            // A size change may come without a new frame, so it forces a drawing. This also
            // catches a first frame that arrived before Poll passed the size on: that round had w
            // = 0 and drew nothing.
            if (((flags & MPV_RENDER_UPDATE_FRAME) || redraw) && w > 0 && h > 0) {
                // Rows and the start aligned to 64 bytes, which the decoder's scaler is fastest with.
                size_t stride = (static_cast<size_t>(w) * 4 + 63) / 64 * 64;
                // The 64 spare bytes leave room to move the start up to a multiple of 64. For w =
                // 854 a row has 3416 bytes and the stride is 3456.
                surface.resize(stride * h + 64);
                auto* base =
                    reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(surface.data()) + 63) / 64 * 64);
                int size[2] = {w, h};
                char format[] = "rgb0";
                mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                             {MPV_RENDER_PARAM_SW_FORMAT, format},
                                             {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                             {MPV_RENDER_PARAM_SW_POINTER, base},
                                             {MPV_RENDER_PARAM_INVALID, nullptr}};
                if (mpv_render_context_render(render, params) >= 0) {
                    frame.resize(static_cast<size_t>(w) * h * 4);
                    for (int y = 0; y < h; ++y) {
                        const uint8_t* src = base + stride * y;
                        uint8_t* dst = frame.data() + static_cast<size_t>(w) * 4 * y;
                        std::memcpy(dst, src, static_cast<size_t>(w) * 4);
                        for (int x = 0; x < w; ++x)
                            dst[x * 4 + 3] = 255;  // the fourth byte of "rgb0" is undefined
                    }
                    lock.lock();
                    // Swapping avoids a copy and gets an old buffer back for the next round. A
                    // frame not taken by now is replaced, so a slow main thread skips frames.
                    latest.swap(frame);
                    latestWidth = w;
                    latestHeight = h;
                    fresh = true;
                    // Returns to the wait with the lock held, as it requires; the other path locks
                    // again below.
                    continue;
                }
            }
            lock.lock();
        }
    }

    // Compares after fitting, so going from 1080x1920 to 2160x3840 (both 405x720) draws nothing
    // anew. `woken` is set too because `resized` alone does not end the thread's wait.
    void SetSize(int w, int h) {
        Fit(w, h);
        {
            std::lock_guard lock(mutex);
            if (w == width && h == height) return;
            width = w;
            height = h;
            resized = true;
            woken = true;
        }
        wake.notify_one();
    }

    // On failure leaves `render` null and the reason in `startupError`; the destructor releases
    // what was created up to then.
    bool Start(const std::string& url, bool paused, bool loop, Audio audio) {
        mpv = mpv_create();
        if (!mpv) {
            startupError = "the video decoder cannot start";
            return false;
        }
        // Used before mpv_initialize, since some options, such as reading config files, count only
        // at start-up. keep-open holds the file loaded at its end, so that SeekToStart still has
        // something to seek in.
        auto set = [this](const char* name, const char* value) { mpv_set_option_string(mpv, name, value); };
        set("vo", "libmpv");
        set("ao", audio == Audio::Silent ? "null" : "auto");
        set("hwdec", "no");
        set("keep-open", "yes");
        set("idle", "yes");
        set("ytdl", "no");
        set("load-scripts", "no");
        set("config", "no");
        set("terminal", "no");
        set("input-default-bindings", "no");
        set("input-vo-keyboard", "no");
        set("sid", "no");
        set("audio-display", "no");
        set("sw-fast", "yes");
        set("vd-lavc-threads", "2");
        // A tutorial is short: a small read-ahead keeps the memory low.
        set("cache", "no");
        set("demuxer-max-bytes", "8MiB");
        set("demuxer-max-back-bytes", "1MiB");
        set("network-timeout", "20");
        set("pause", paused ? "yes" : "no");
        set("loop-file", loop ? "inf" : "no");
        if (int r = mpv_initialize(mpv); r < 0) {
            startupError = std::string("the video decoder cannot start: ") + mpv_error_string(r);
            return false;
        }
        mpv_request_log_messages(mpv, "warn");
        char api[] = MPV_RENDER_API_TYPE_SW;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api}, {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (int r = mpv_render_context_create(&render, mpv, params); r < 0) {
            render = nullptr;
            startupError = std::string("the video cannot be drawn: ") + mpv_error_string(r);
            return false;
        }
        // Started only now because Draw uses `render` without checking it.
        drawer = std::thread([this] { Draw(); });
        mpv_render_context_set_update_callback(render, &State::OnUpdate, this);
        mpv_observe_property(mpv, 0, "dwidth", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "dheight", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv, 0, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv, 0, "eof-reached", MPV_FORMAT_FLAG);
        // Loading is only queued here; a URL that cannot be opened shows up later in Poll as
        // MPV_EVENT_END_FILE with an error.
        const char* command[] = {"loadfile", url.c_str(), nullptr};
        mpv_command_async(mpv, 0, command);
        return true;
    }

    // The order matters: the drawing thread uses the render context, and the context must be freed
    // before its decoder. An update callback may still come after the join; the members it touches
    // outlive this body.
    ~State() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (drawer.joinable()) drawer.join();
        if (render) mpv_render_context_free(render);
        if (mpv) mpv_terminate_destroy(mpv);
    }
};

namespace {

// Ends decoders on a thread of its own: a playing decoder takes about a tenth of a second to stop its
// threads, which the frame loop must not wait for. NOTE: it lives until the process ends and then finishes
// what is queued before the process goes on with its exit.
class Retirer {
  public:
    static Retirer& Get() {
        static Retirer retirer;
        return retirer;
    }
    // Takes ownership. The caller waits only for the short lock, because Run releases it while it
    // destroys a decoder.
    void Retire(std::unique_ptr<VideoPlayback::State> state) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(state));
        }
        _wake.notify_one();
    }
    ~Retirer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }

  private:
    Retirer() : _thread([this] { Run(); }) {}
    void Run() {
        std::unique_lock lock(_mutex);
        while (true) {
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            while (!_queue.empty()) {
                auto state = std::move(_queue.front());
                _queue.pop_front();
                lock.unlock();
                state.reset();
                lock.lock();
            }
            // Reached only with the queue empty and the lock held, so no queued decoder is left
            // behind.
            if (_stopping) return;
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::unique_ptr<VideoPlayback::State>> _queue;
    bool _stopping = false;
    // Declared last so that the mutex, condition and queue exist before Run uses them.
    std::thread _thread;
};

}  // namespace

VideoPlayback::VideoPlayback(const std::string& url, bool paused, bool loop, Audio audio)
    : _state(std::make_unique<State>()) {
    // A failed start still leaves a usable object: the commands below do nothing and TakeFrame
    // returns false.
    if (!_state->Start(url, paused, loop, audio)) Log::Warning("视频无法播放：" + _state->startupError);
}

VideoPlayback::~VideoPlayback() {
    if (_state) Retirer::Get().Retire(std::move(_state));
}

void VideoPlayback::SetPaused(bool paused) {
    if (!_state->render) return;
    int flag = paused ? 1 : 0;
    // Asynchronous, so the main thread does not wait; libmpv copies the value, so a local is
    // enough.
    mpv_set_property_async(_state->mpv, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void VideoPlayback::SeekToStart() {
    if (!_state->render) return;
    const char* command[] = {"seek", "0", "absolute", nullptr};
    mpv_command_async(_state->mpv, 0, command);
}

void VideoPlayback::SetVolume(float volume) {
    if (!_state->render) return;
    double value = std::clamp(volume, 0.0f, 1.0f) * 100.0;
    mpv_set_property_async(_state->mpv, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void VideoPlayback::SetLoop(bool loop) {
    if (!_state->render) return;
    const char* value = loop ? "inf" : "no";
    mpv_set_property_async(_state->mpv, 0, "loop-file", MPV_FORMAT_STRING, &value);
}

double VideoPlayback::ReadVolume() const {
    double value = -1;
    if (_state->render) mpv_get_property(_state->mpv, "volume", MPV_FORMAT_DOUBLE, &value);
    return value;
}

VideoPlayback::Status VideoPlayback::Poll() {
    Status status;
    State& s = *_state;
    if (!s.render) {
        if (!s.startupReported) {
            s.startupReported = true;
            status.failed = true;
            status.error = s.startupError;
        }
        return status;
    }
    const int64_t knownWidth = s.videoWidth, knownHeight = s.videoHeight;
    while (true) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. The event
        // lives only until the next call, so texts are copied out.
        mpv_event* e = mpv_wait_event(s.mpv, 0);
        if (e->event_id == MPV_EVENT_NONE) break;
        switch (e->event_id) {
            case MPV_EVENT_PLAYBACK_RESTART:
                // This event also follows a seek, so only the first one counts as prepared.
                if (!s.prepared) status.prepared = s.prepared = true;
                break;
            case MPV_EVENT_END_FILE: {
                auto* end = static_cast<mpv_event_end_file*>(e->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR) {
                    status.failed = true;
                    status.error = mpv_error_string(end->error);
                } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                    status.ended = true;
                }
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE: {
                auto* p = static_cast<mpv_event_property*>(e->data);
                // A property without a value arrives as MPV_FORMAT_NONE with no data, so the
                // format is checked before reading, and the last known value stays.
                if (p->format == MPV_FORMAT_INT64 && !std::strcmp(p->name, "dwidth")) {
                    s.videoWidth = *static_cast<int64_t*>(p->data);
                } else if (p->format == MPV_FORMAT_INT64 && !std::strcmp(p->name, "dheight")) {
                    s.videoHeight = *static_cast<int64_t*>(p->data);
                } else if (p->format == MPV_FORMAT_DOUBLE && !std::strcmp(p->name, "time-pos")) {
                    _position = *static_cast<double*>(p->data);
                } else if (p->format == MPV_FORMAT_DOUBLE && !std::strcmp(p->name, "duration")) {
                    _duration = *static_cast<double*>(p->data);
                } else if (p->format == MPV_FORMAT_FLAG && !std::strcmp(p->name, "eof-reached")) {
                    // With keep-open the end shows up here, as the file is not unloaded; the
                    // change back to 0 after a seek is ignored.
                    if (*static_cast<int*>(p->data)) status.ended = true;
                }
                break;
            }
            case MPV_EVENT_LOG_MESSAGE: {
                auto* m = static_cast<mpv_event_log_message*>(e->data);
                std::string line = std::string("视频解码：") + m->prefix + ": " + m->text;
                while (!line.empty() && line.back() == '\n')
                    line.pop_back();
                Log::Warning(line);
                break;
            }
            default:
                break;
        }
    }
    // Done after the loop so that a width and a height arriving in the same poll make one resize.
    if (s.videoWidth != knownWidth || s.videoHeight != knownHeight)
        s.SetSize(static_cast<int>(s.videoWidth), static_cast<int>(s.videoHeight));
    return status;
}

// Hands out each drawn frame at most once. The caller's old buffer goes back in exchange; its size
// does not matter, since Draw resizes it.
bool VideoPlayback::TakeFrame(int& width, int& height, std::vector<uint8_t>& rgba) {
    State& s = *_state;
    std::lock_guard lock(s.mutex);
    if (!s.fresh) return false;
    s.fresh = false;
    width = s.latestWidth;
    height = s.latestHeight;
    rgba.swap(s.latest);
    return true;
}

}  // namespace platform

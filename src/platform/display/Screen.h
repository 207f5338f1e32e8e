#pragma once
// The screen the app draws on: its size in pixels, full screen or not, the display's supported
// full-screen resolutions, and switching between them. The window back end plugs in the real display;
// without one (headless) the screen is an offscreen surface of phone proportions.
#include <functional>
#include <vector>

namespace platform {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen {
  public:
    static int width() { return _width; }
    static int height() { return _height; }
    static bool fullScreen() { return _fullScreen; }
    // Supported full-screen resolutions, smallest first.
    static const std::vector<Resolution>& resolutions() { return _resolutions; }
    static void SetResolution(int width, int height, bool fullScreen);
    // The display's pixels per inch as the system reports it, 0 when unknown (headless, or a system that
    // does not say). Systems often report a nominal value, so it is a first guess, not a measurement.
    static float dpi() { return _dpi; }
    static void SetDpi(float dpi) { _dpi = dpi > 0 ? dpi : 0; }

    // Back ends: the display's modes, the current size, and how a switch is carried out.
    static void SetBackend(std::function<bool(int, int, bool)> apply) { _apply = std::move(apply); }
    static void SetResolutions(std::vector<Resolution> modes) { _resolutions = std::move(modes); }
    static void SetCurrentSize(int width, int height, bool fullScreen) {
        _width = width;
        _height = height;
        _fullScreen = fullScreen;
    }

    // Default window: phone proportions 375:812.
    static constexpr int kDefaultWidth = 375 * 2;
    static constexpr int kDefaultHeight = 812 * 2;

  private:
    static inline int _width = kDefaultWidth, _height = kDefaultHeight;
    static inline bool _fullScreen = false;
    static inline float _dpi = 0;
    static inline std::vector<Resolution> _resolutions{{1080, 1920, 60}};
    static inline std::function<bool(int, int, bool)> _apply;
};

}  // namespace platform

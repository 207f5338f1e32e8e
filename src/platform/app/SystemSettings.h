#pragma once
// Switches the engine keeps for the host system: usage analytics and performance reporting (off in this
// app, and nothing is ever sent), and the phone's status bar.
namespace platform {

struct Analytics {
    static inline bool enabled = true;
    static inline bool deviceStatsEnabled = true;
    static inline bool initializeOnStartup = true;
    static inline bool limitUserTracking = false;
};

struct PerformanceReporting {
    static inline bool enabled = true;
};

struct StatusBar {
    static inline bool visible = false;
    static inline bool drawnOverContent = false;
};

}  // namespace platform

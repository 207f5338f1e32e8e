#pragma once
// Facts about the device for the device report, read from the operating system and the renderer. A fact
// the system does not give stays empty (texts) or 0 (numbers).
#include <string>

namespace platform {

struct SystemInfo {
    std::string deviceModel;
    std::string deviceName;
    std::string deviceType;    // "Handheld", "Desktop", ...
    int systemMemorySize = 0;  // MB
    std::string operatingSystem;
    std::string deviceUniqueIdentifier;
    std::string processorType;
    int processorCount = 0;
    int processorFrequency = 0;  // MHz
    int graphicsDeviceID = 0;
    std::string graphicsDeviceName;
    int graphicsMemorySize = 0;  // MB
    std::string graphicsDeviceType;
    std::string graphicsDeviceVendor;
    int graphicsDeviceVendorID = 0;
    std::string graphicsDeviceVersion;
    bool graphicsMultiThreaded = false;
    int supportedRenderTargetCount = 0;

    // Read once; the renderer's facts are added when the drawing back end starts.
    static SystemInfo& Get();
};

}  // namespace platform

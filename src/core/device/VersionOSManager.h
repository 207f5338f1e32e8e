#pragma once
// The device report sent with a code login: app, platform, screen, device, processor and graphics facts,
// each a labelled text, collected once at first use and never refreshed.
#include <string>

#include "core/Singleton.h"

class VersionOSManager : public Singleton<VersionOSManager> {
  public:
    // One labelled text per fact; the declaration order is the key order of the JSON the server reads.
    struct VersionOSConfig {
        std::string version;
        std::string platform;
        std::string productName;
        std::string deviceModel;
        std::string deviceName;
        std::string deviceType;
        std::string systemMemorySize;
        std::string operatingSystem;
        std::string deviceUniqueIdentifier;
        std::string processorType;
        std::string processorCount;
        std::string processorFrequency;
        std::string graphicsDeviceID;
        std::string graphicsDeviceName;
        std::string graphicsMemorySize;
        std::string graphicsDeviceType;
        std::string graphicsDeviceVendor;
        std::string graphicsDeviceVendorID;
        std::string graphicsDeviceVersion;
        std::string graphicsMultiThreaded;
        std::string supportedRenderTargetCount;
        std::string Screen;

        template <class V>
        void Reflect(V& v) {
            v("version", version);
            v("platform", platform);
            v("productName", productName);
            v("deviceModel", deviceModel);
            v("deviceName", deviceName);
            v("deviceType", deviceType);
            v("systemMemorySize", systemMemorySize);
            v("operatingSystem", operatingSystem);
            v("deviceUniqueIdentifier", deviceUniqueIdentifier);
            v("processorType", processorType);
            v("processorCount", processorCount);
            v("processorFrequency", processorFrequency);
            v("graphicsDeviceID", graphicsDeviceID);
            v("graphicsDeviceName", graphicsDeviceName);
            v("graphicsMemorySize", graphicsMemorySize);
            v("graphicsDeviceType", graphicsDeviceType);
            v("graphicsDeviceVendor", graphicsDeviceVendor);
            v("graphicsDeviceVendorID", graphicsDeviceVendorID);
            v("graphicsDeviceVersion", graphicsDeviceVersion);
            v("graphicsMultiThreaded", graphicsMultiThreaded);
            v("supportedRenderTargetCount", supportedRenderTargetCount);
            v("Screen", Screen);
        }
    };

    // Collects the report from the system information, the app's facts and the current screen.
    VersionOSManager();

    const VersionOSConfig& Config() const { return _config; }
    // The report as the JSON of the field-name serializer.
    std::string GetVersionOSInfo() const;
    // The report as text: one line per fact, product name first, each ending in a line break.
    const std::string& VersionStart() const { return _versionInfo; }
    std::string GetCurrentVersionNumber() const;

  private:
    void Init();

    std::string _versionInfo;
    VersionOSConfig _config;
};

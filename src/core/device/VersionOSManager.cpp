/*
 * Gathers facts about the app, the screen and the device in the constructor and keeps them in two
 * forms at once: a record with one field per fact and a running text with one line per fact. A
 * single helper inside Init writes both, so the two cannot differ in content, only in order. The
 * JSON is made from the record on request, while the current version number bypasses both and is
 * asked of the application.
 */
#include "core/device/VersionOSManager.h"

#include "platform/app/Application.h"
#include "platform/app/SystemInfo.h"
#include "platform/display/Screen.h"
#include "platform/reflect/JsonUtility.h"

VersionOSManager::VersionOSManager() {
    Init();
}

void VersionOSManager::Init() {
    const platform::SystemInfo& info = platform::SystemInfo::Get();
    auto number = [](int value) { return std::to_string(value); };
    // The helper below appends to this text, so it has to start empty; the record's fields are
    // simply overwritten.
    _versionInfo.clear();
    // The text report lists the facts in reading order for a person, which is not the record's order.
    auto set = [this](std::string& field, std::string text) {
        // The text is moved into the field first and appended from there, because `text` has no
        // dependable value after the move. Label and value stay together: for version 1.0.5 the
        // field holds "软件版本号:1.0.5".
        field = std::move(text);
        _versionInfo += field;
        _versionInfo += '\n';
    };
    VersionOSConfig& c = _config;
    set(c.productName, "软件名称:" + platform::Application::ProductName());
    // The content server and the backend know the app only by its phone build.
    set(c.platform, "获取平台:Android");
    set(c.version, "软件版本号:" + platform::Application::Version());
    set(c.operatingSystem, "操作系统:" + info.operatingSystem);
    set(c.Screen,
        "显卡分辨率:" + number(platform::Screen::width()) + "*" + number(platform::Screen::height()));
    set(c.deviceModel, "设备模型:" + info.deviceModel);
    set(c.deviceName, "设备名称:" + info.deviceName);
    set(c.deviceType, "设备类型:" + info.deviceType);
    set(c.systemMemorySize, "系统内存（M）:" + number(info.systemMemorySize));
    set(c.deviceUniqueIdentifier, "设备唯一标识符:" + info.deviceUniqueIdentifier);
    set(c.processorType, "CPU类型:" + info.processorType);
    set(c.processorCount, "CPU处理核数:" + number(info.processorCount));
    set(c.processorFrequency, "CPU处理器的频率:" + number(info.processorFrequency));
    set(c.graphicsDeviceID, "显卡ID:" + number(info.graphicsDeviceID));
    set(c.graphicsDeviceName, "显卡名称:" + info.graphicsDeviceName);
    set(c.graphicsMemorySize, "显存（M）:" + number(info.graphicsMemorySize));
    set(c.graphicsDeviceType, "显卡类型:" + info.graphicsDeviceType);
    set(c.graphicsDeviceVendor, "显卡供应商:" + info.graphicsDeviceVendor);
    set(c.graphicsDeviceVendorID, "显卡供应唯一ID:" + number(info.graphicsDeviceVendorID));
    set(c.graphicsDeviceVersion, "显卡版本号:" + info.graphicsDeviceVersion);
    set(c.graphicsMultiThreaded,
        std::string("显卡是否支持多线程渲染:") + (info.graphicsMultiThreaded ? "True" : "False"));
    set(c.supportedRenderTargetCount, "支持的渲染目标数量:" + number(info.supportedRenderTargetCount));
}

// Serialises the stored record anew at each call; the Chinese labels are part of the values, so a
// reader of the JSON receives them too.
std::string VersionOSManager::GetVersionOSInfo() const {
    return platform::JsonUtility::ToJson(_config);
}

// The bare version, without the label that the record's version field carries.
std::string VersionOSManager::GetCurrentVersionNumber() const {
    return platform::Application::Version();
}

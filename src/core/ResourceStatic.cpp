/*
 * Builds each path from the one before it, so asking for the last fills the whole chain; only that
 * last one ends in a slash.
 */
#include "core/ResourceStatic.h"

#include "platform/app/Application.h"

const std::string& ResourceStatic::StreamingAssets::STREAMINGASSETS() {
    static const std::string path = platform::Application::StreamingAssetsPath().string();
    return path;
}

const std::string& ResourceStatic::StreamingAssets::COMMON() {
    static const std::string path = STREAMINGASSETS() + "/Common";
    return path;
}

const std::string& ResourceStatic::StreamingAssets::HYPEROPIA() {
    static const std::string path = COMMON() + "/Hyperopia/";
    return path;
}

/*
 * Supplies the fallback for contexts without object references or assets: references save as null,
 * assets save as their name, and loading either accepts only null.
 */
#include "platform/reflect/FieldContext.h"

#include "platform/base/Asset.h"

namespace platform {

Json FieldContext::SaveReference(const GameObject*, const Component*) {
    return nullptr;
}

GameObject* FieldContext::LoadReference(const Json& value) {
    if (!value.is_null()) Error("object references are not supported here");
    return nullptr;
}

Json FieldContext::SaveAsset(const std::shared_ptr<Asset>& asset) {
    if (!asset) return nullptr;
    return asset->name();
}

std::shared_ptr<Asset> FieldContext::LoadAsset(const Json& value, const std::type_info&) {
    if (!value.is_null()) Error("assets are not supported here");
    return nullptr;
}

void FieldContext::Error(const std::string& message) {
    // Joined outermost first: location "a.json" with fields "pos" and "x" gives "a.json.pos.x:
    // message".
    std::string where = location;
    for (auto& f : _fields)
        where += (where.empty() ? "" : ".") + f;
    errors.push_back(where.empty() ? message : where + ": " + message);
}

}  // namespace platform

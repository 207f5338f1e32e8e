/*
 * Chooses the asset class from the asked type first and the extension second; for .json files the
 * content has a say as well. CanHold filters by extension alone, while Decode does the real work
 * and may still refuse a file CanHold let through, so callers must handle null. Asking for plain
 * Asset means whatever the file naturally is, with text as the fallback.
 */
#include "platform/assets/AssetDecoder.h"

#include <algorithm>

#include "platform/assets/ScriptableObject.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Json.h"

namespace platform {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower on a negative char is undefined, and bytes
    // above 127 can be negative.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsPicture(const std::string& ext) {
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}
bool IsSound(const std::string& ext) {
    return ext == ".wav" || ext == ".ogg" || ext == ".mp3";
}

}  // namespace

bool AssetDecoder::CanHold(std::string_view extension, const std::type_info& type) {
    std::string ext = Lower(extension);
    if (type == typeid(Asset) || type == typeid(TextAsset)) return true;
    if (type == typeid(Texture2D)) return IsPicture(ext);
    if (type == typeid(AudioClip)) return IsSound(ext);
    if (type == typeid(TemplateAsset)) return ext == ".json";
    // A type not listed above is taken for a configuration type; whether the file holds that very
    // one shows only in Decode.
    return ext == ".json";  // configuration assets
}

std::shared_ptr<Asset> AssetDecoder::Decode(std::string_view name, std::string_view extension,
                                            std::string bytes, const std::type_info& type,
                                            AssetSource* source, std::string* error) {
    std::string ext = Lower(extension);
    auto fail = [&](std::string msg) -> std::shared_ptr<Asset> {
        if (error) *error = std::string(name) + ": " + msg;
        return nullptr;
    };
    std::shared_ptr<Asset> asset;
    // Tested before the extension, so a .json or .png asked for as TextAsset keeps its raw bytes
    // unparsed.
    if (type == typeid(TextAsset)) {
        asset = std::make_shared<TextAsset>(std::move(bytes));
    } else if (type == typeid(Texture2D) || (type == typeid(Asset) && IsPicture(ext))) {
        if (!IsPicture(ext)) return fail("not a picture");
        asset = std::make_shared<Texture2D>(std::move(bytes));
    } else if (type == typeid(AudioClip) || (type == typeid(Asset) && IsSound(ext))) {
        if (!IsSound(ext)) return fail("not a sound");
        asset = std::make_shared<AudioClip>(std::move(bytes));
    } else if (ext == ".json") {
        // With exceptions off, malformed input comes back as a discarded value; it fails even when
        // plain Asset was asked for.
        Json j = Json::parse(bytes, nullptr, false);
        if (j.is_discarded()) return fail("not valid JSON");
        // "root" wins over "type": an object with both keys is a template.
        if (j.is_object() && j.contains("root")) {
            if (type != typeid(TemplateAsset) && type != typeid(Asset)) return fail("is a template");
            asset = std::make_shared<TemplateAsset>(std::move(j["root"]), std::string(name), source);
        } else if (j.is_object() && j.contains("type") && j["type"].is_string()) {
            auto* info = ConfigAssetRegistry::Find(j["type"].get<std::string>());
            if (!info) return fail("unknown configuration type '" + j["type"].get<std::string>() + "'");
            // Apart from Asset and ScriptableObject, the match is exact: asking for some other
            // base class of the record's type is refused.
            if (type != typeid(Asset) && type != typeid(ScriptableObject) &&
                std::type_index(type) != info->type)
                return fail("is a " + info->name);
            FieldContext ctx;
            ctx.strict = true;
            ctx.location = std::string(name);
            asset = info->load(j, ctx);
            if (!ctx.errors.empty()) return fail(ctx.errors.front());
        } else if (type == typeid(Asset)) {
            // Parsing only read the bytes, so the original text is still there to move.
            asset = std::make_shared<TextAsset>(std::move(bytes));
        } else {
            return fail("neither a template nor a configuration asset");
        }
    } else if (type == typeid(Asset)) {
        asset = std::make_shared<TextAsset>(std::move(bytes));
    } else {
        return fail("cannot hold an asset of the asked type");
    }
    asset->SetName(std::string(name));
    return asset;
}

}  // namespace platform

// Scene and template files: parsed, built into detached trees, copied, then loaded into a throwaway
// runtime (no window) and run for two frames, so that the components' own start-up sees the fields too.
//
// The input is a scene file. A "templates" object in it is taken out before the loader sees the file:
// the harness's asset source serves its members as templates by name, so that the fuzzer can write templates
// that use each other; the app's built-in templates are served too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/base/Json.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/SceneLoader.h"

using namespace platform;

namespace {

// The app's built-in templates ("Templates/Button", ...), which the content's scene files use, read once.
Json& BuiltinTemplates() {
    static Json templates = Json::object();
    return templates;
}

class TemplateSource : public AssetSource {
  public:
    explicit TemplateSource(const Json& doc) {
        if (doc.is_object() && doc.contains("templates") && doc["templates"].is_object())
            _templates = doc["templates"];
    }
    std::shared_ptr<Asset> LoadAsset(std::string_view name, const std::type_info& type) override {
        if (type != typeid(TemplateAsset)) return nullptr;
        for (const Json* from : {&_templates, &BuiltinTemplates()}) {
            if (!from->is_object()) continue;
            auto it = from->find(std::string(name));
            if (it != from->end())
                return std::make_shared<TemplateAsset>(*it, std::string(name) + ".template.json", this);
        }
        return nullptr;
    }

  private:
    Json _templates;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TERVANE_BUILTIN_TEMPLATES, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Json file = Json::parse(text.str(), nullptr, false);
        if (file.is_object() && file.contains("root"))
            BuiltinTemplates()["Templates/" + entry.path().stem().string()] = file["root"];
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Json doc = Json::parse(text, nullptr, false);
    TemplateSource source(doc);
    if (doc.is_object() && doc.erase("templates")) text = doc.dump();

    Runtime rt;
    {
        SceneLoader::Result built = SceneLoader::BuildScene(text, "fuzz.scene.json", &source);
        FUZZ_CHECK(built.ok() || built.roots.empty());
        for (const auto& root : built.roots) {
            SceneLoader::Result copy = SceneLoader::Clone(root.get());
            FUZZ_CHECK(copy.ok() && copy.roots.size() == 1);
        }
        // The same text as one template's tree.
        if (doc.is_object()) (void)SceneLoader::Build(doc, "fuzz.template.json", &source);
    }
    auto op = rt.scenes().LoadSceneFromText("Fuzz", "fuzz.scene.json", text, &source, LoadSceneMode::Single);
    rt.Step(1.0f / 60);
    rt.Step(1.0f / 60);
    FUZZ_CHECK(op->isDone);
    return 0;
}

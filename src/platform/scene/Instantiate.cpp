/*
 * Both overloads build a detached tree, from a template's JSON or from a live object, and hand it
 * to Place, which puts it into the world. Activation comes last, when the tree already has its
 * scene and parent.
 */
#include "platform/scene/Instantiate.h"

#include "platform/assets/TemplateAsset.h"
#include "platform/base/Log.h"
#include "platform/object/Lifecycle.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace platform {
namespace {

GameObject* Place(SceneLoader::Result built, GameObject* parent) {
    // One error is enough to place nothing, so a clone with an unregistered component gives null,
    // not a partial copy.
    if (!built.ok() || built.roots.empty()) {
        for (auto& e : built.errors)
            Log::Error(e);
        return nullptr;
    }
    auto root = std::move(built.roots.front());
    GameObject* raw = root.get();
    Scene* scene = ObjectWorld::Current().ActiveScene();
    // Without an active scene the built tree is freed here.
    if (!scene) return nullptr;
    scene->AddRoot(std::move(root));
    if (parent) raw->SetParent(parent, false);
    Lifecycle::Activate(raw);
    return raw;
}

}  // namespace

GameObject* Instantiate(const TemplateAsset& original, GameObject* parent) {
    return Place(SceneLoader::Build(original.root(), original.file(), original.source()), parent);
}

GameObject* Instantiate(GameObject* original, GameObject* parent) {
    if (!original) return nullptr;
    return Place(SceneLoader::Clone(original), parent);
}

}  // namespace platform

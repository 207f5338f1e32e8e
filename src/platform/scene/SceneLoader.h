#pragma once
// Builds object trees from scene and template JSON, and copies live trees. Objects are created detached:
// first every object and component, then every field (so references by path can point anywhere in the
// file), and only then does the caller attach and awaken them. Content errors name the file, the object
// path and the field; a tree with errors is not built.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Asset.h"
#include "platform/base/Json.h"
#include "platform/object/GameObject.h"

namespace platform {

class SceneLoader {
  public:
    struct Result {
        std::vector<std::unique_ptr<GameObject>> roots;
        std::vector<std::string> errors;
        bool ok() const { return errors.empty(); }
    };

    // `objects` is the array of root object specs of a scene file, or one object spec of a template.
    static Result Build(const Json& objects, std::string_view file, AssetSource* source);
    // Parses a scene file: {"objects": [...]}.
    static Result BuildScene(std::string_view text, std::string_view file, AssetSource* source);
    // Scene documents kept parsed for BuildScene, the most recently built (by file and whole text), and
    // forgetting them (for benchmarks of a first load).
    static constexpr size_t kParsedScenes = 4;
    static void ForgetParsedScenes();
    // A copy of a live subtree; references to objects inside it point into the copy, others stay.
    static Result Clone(GameObject* original);
};

}  // namespace platform

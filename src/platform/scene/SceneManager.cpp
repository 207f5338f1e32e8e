/*
 * Turns load requests into live scenes and owns those scenes until they are unloaded. Each load
 * builds a Request, which Enqueue performs on the spot or queues for FinishLoads; both ways end in
 * Perform, which builds a detached tree, makes room for it and only then activates its roots.
 * Ordinary scenes sit in _scenes with _active pointing at one of them, while the persistent scene
 * is held apart so that a Single load leaves it alone. LoadBuildList has to run before loads by
 * name or index, which look up _build and read under _dataFolder.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>

#include "platform/assets/Resources.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/io/Files.h"
#include "platform/object/Lifecycle.h"
#include "platform/scene/SceneLoader.h"

namespace platform {

SceneManager::SceneManager(AssetSource& builtin)
    : _builtin(builtin), _persistent(std::make_unique<Scene>(kPersistentSceneName, "", -1)) {
    // A placeholder, so that there is an active scene before the first load; a Single load
    // destroys it like the others.
    _scenes.push_back(std::make_unique<Scene>("Untitled", "", -1));
    _active = _scenes.back().get();
}

SceneManager::~SceneManager() = default;

void SceneManager::DestroyAll() {
    // Ordinary scenes go first, so the persistent objects still exist while scene objects are
    // being destroyed.
    UnloadAllButPersistent();
    for (auto* root : _persistent->GetRootGameObjects())
        Lifecycle::DestroyNow(root);
    _scenes.clear();
    _active = nullptr;
}

bool SceneManager::LoadBuildList(const std::filesystem::path& dataFolder) {
    _dataFolder = dataFolder;
    _build.clear();
    auto list = Files::Read(dataFolder / "Scenes" / "build.json");
    if (!list) {
        Log::Error("no built-in scene list in " + (dataFolder / "Scenes").string());
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value, which the next test catches.
    Json j = Json::parse(*list, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        Log::Error("the built-in scene list is not valid");
        return false;
    }
    for (auto& s : j["scenes"]) {
        if (!s.is_string()) continue;
        std::string path = s.get<std::string>();
        // Two stems strip the double extension: "Scenes/InitScene.scene.json" gives
        // "InitScene.scene", then "InitScene". The position in _build is the build index, so a
        // skipped entry takes up no index.
        _build.push_back({std::filesystem::path(path).stem().stem().string(), path});
    }
    return true;
}

// The pointer is only compared with the loaded scenes, not dereferenced. The persistent scene
// can't become active.
bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || scene == _persistent.get()) return false;
    for (auto& s : _scenes)
        if (s.get() == scene) {
            _active = scene;
            return true;
        }
    return false;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    for (auto& s : _scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

std::vector<Scene*> SceneManager::AllScenes() const {
    std::vector<Scene*> out;
    for (auto& s : _scenes)
        out.push_back(s.get());
    out.push_back(_persistent.get());
    return out;
}

// When names repeat, the earliest entry wins; a full path still picks out a later one.
int SceneManager::BuildIndexOf(std::string_view nameOrPath) const {
    for (size_t i = 0; i < _build.size(); ++i)
        if (_build[i].name == nameOrPath || _build[i].path == nameOrPath) return static_cast<int>(i);
    return -1;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    // An unknown name gives -1, which the index overload rejects. True means the scene is in the
    // list: a file that can't be read or built is reported in the log, not here.
    if (LoadScene(BuildIndexOf(name), mode)) return true;
    Log::Error("scene '" + std::string(name) + "' is not built into the app");
    return false;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_build.size())) return false;
    auto& b = _build[static_cast<size_t>(buildIndex)];
    Enqueue({b.name, b.path, "", true, buildIndex, nullptr, mode, std::make_shared<AsyncOperation>()}, true);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("scene '" + std::string(name) + "' is not built into the app");
        return nullptr;
    }
    auto& b = _build[static_cast<size_t>(index)];
    return Enqueue({b.name, b.path, "", true, index, nullptr, mode, std::make_shared<AsyncOperation>()},
                   false);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneFromText(std::string name, std::string path,
                                                                std::string text, AssetSource* source,
                                                                LoadSceneMode mode) {
    return Enqueue({std::move(name), std::move(path), std::move(text), false, -1, source, mode,
                    std::make_shared<AsyncOperation>()},
                   false);
}

std::shared_ptr<AsyncOperation> SceneManager::Enqueue(Request request, bool immediate) {
    // Copied out first, because the request is moved into the queue below.
    auto op = request.op;
    if (immediate && !_inFrame) {
        Perform(request);
    } else {
        // NOTE: a load asked for during a frame waits for the scene-load step, so the scene being
        // replaced is never destroyed under the component that asked.
        if (!immediate) op->progress = 0.1f;
        _requests.push_back(std::move(request));
    }
    return op;
}

void SceneManager::FinishLoads() {
    // Loads requested while this runs wait for the next frame.
    std::vector<Request> pending;
    pending.swap(_requests);
    size_t i = 0;
    for (; i < pending.size(); ++i) {
        auto& r = pending[i];
        if (!r.op->allowSceneActivation) {
            r.op->progress = 0.9f;
            break;  // later loads queue behind one that waits for activation
        }
        Perform(r);
    }
    // What was not performed keeps its place ahead of newer requests. With A, B and C pending and
    // B held back, A loads; if A's activation queues D, the next call sees B, C, D.
    std::vector<Request> waiting(std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(i)),
                                 std::make_move_iterator(pending.end()));
    for (auto& r : _requests)
        waiting.push_back(std::move(r));
    _requests = std::move(waiting);
}

void SceneManager::UnloadAllButPersistent() {
    std::vector<std::unique_ptr<Scene>> old;
    // The list is emptied before anything is destroyed, so code run by the destruction finds no
    // half-removed scenes; `old` keeps the scenes alive until their roots are gone.
    old.swap(_scenes);
    _active = nullptr;
    for (auto& scene : old)
        for (auto* root : scene->GetRootGameObjects())
            Lifecycle::DestroyNow(root);
}

bool SceneManager::UnloadScene(Scene* scene) {
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](auto& s) { return s.get() == scene; });
    // The last ordinary scene can't be unloaded, which also guarantees that front() below exists.
    if (it == _scenes.end() || _scenes.size() == 1) return false;
    auto owned = std::move(*it);
    _scenes.erase(it);
    // The active scene is replaced before the destruction starts, so _active doesn't point at a
    // scene being taken apart.
    if (_active == scene) _active = _scenes.front().get();
    for (auto* root : owned->GetRootGameObjects())
        Lifecycle::DestroyNow(root);
    return true;
}

// Runs one request to its end, whether it succeeds or fails. The new tree is built before the old
// scenes are touched.
void SceneManager::Perform(Request& r) {
    std::string text = r.text;
    std::string file = r.path;
    AssetSource* source = r.source;
    if (r.fromFile) {
        if (auto read = Files::Read(_dataFolder / r.path)) {
            text = std::move(*read);
        } else {
            r.op->error = "cannot read scene file " + r.path;
        }
        source = &_builtin;
    }
    SceneLoader::Result built;
    if (r.op->error.empty()) {
        built = SceneLoader::BuildScene(text, file, source);
        if (!built.ok()) {
            for (auto& e : built.errors)
                Log::Error(e);
            // The operation carries only the first error; the full list is in the log.
            r.op->error = built.errors.front();
        }
    }
    // This exit comes before any unloading, so a failed load leaves the current scenes running.
    // The operation still ends as done with progress 1, and callers tell failure by a non-empty
    // error.
    if (!r.op->error.empty()) {
        Log::Error("scene '" + r.name + "' not loaded: " + r.op->error);
        r.op->isDone = true;
        r.op->progress = 1;
        if (r.op->completed) r.op->completed();
        return;
    }
    if (r.mode == LoadSceneMode::Single) UnloadAllButPersistent();
    _scenes.push_back(std::make_unique<Scene>(r.name, r.path, r.buildIndex));
    Scene* scene = _scenes.back().get();
    // An additive scene becomes active only when no other scene is.
    if (r.mode == LoadSceneMode::Single || !_active) _active = scene;
    // Activating one root may destroy another, so each reference is tested again before its turn.
    // All roots join the scene before the first is activated, so early objects can already find
    // later ones by path.
    std::vector<Ref<GameObject>> roots;
    for (auto& root : built.roots) {
        roots.emplace_back(root.get());
        scene->AddRoot(std::move(root));
    }
    for (auto& root : roots)
        if (root) Lifecycle::Activate(root.Get());
    Log::Info("scene loaded: " + r.name);
    // The state is final before the callback runs, so the callback can read it.
    r.op->isDone = true;
    r.op->progress = 1;
    if (r.op->completed) r.op->completed();
}

void SceneManager::MoveToDontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Scenes own roots only, so asking for a child moves the whole tree it belongs to.
    while (object->parent())
        object = object->parent();
    Scene* from = object->scene();
    if (!from || from == _persistent.get()) return;
    auto owned = from->TakeRoot(object);
    if (owned) _persistent->AddRoot(std::move(owned));
}

GameObject* SceneManager::FindByPath(std::string_view path) const {
    // "Ship/Gun/Tip" splits into the root "Ship" and the rest "Gun/Tip"; without a slash the whole
    // path is the root name. Several roots may share a name, so the search goes on when one of
    // them lacks the rest.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Scene* scene : AllScenes()) {
        for (auto* root : scene->GetRootGameObjects()) {
            if (root->name() != rootName) continue;
            GameObject* found = slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
            if (found) return found;
        }
    }
    return nullptr;
}

}  // namespace platform

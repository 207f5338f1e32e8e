#pragma once
// A loaded scene: a name, the path it came from, its build index and its root objects in order.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GameObject;

class Scene {
  public:
    Scene(std::string name, std::string path, int buildIndex)
        : _name(std::move(name)), _path(std::move(path)), _buildIndex(buildIndex) {}
    ~Scene();

    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    int buildIndex() const { return _buildIndex; }
    size_t rootCount() const { return _roots.size(); }
    GameObject* GetRoot(size_t i) const { return _roots.at(i).get(); }
    std::vector<GameObject*> GetRootGameObjects() const;
    GameObject* FindRoot(std::string_view name) const;

    void AddRoot(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> TakeRoot(GameObject* object);
    size_t RootIndex(const GameObject* object) const;
    void MoveRoot(GameObject* object, size_t index);

  private:
    std::string _name;
    std::string _path;
    int _buildIndex;
    std::vector<std::unique_ptr<GameObject>> _roots;
};

}  // namespace platform

#pragma once
// Copies of templates and of live objects, placed at the root of the active scene or under a parent.
namespace platform {

class GameObject;
class TemplateAsset;

GameObject* Instantiate(const TemplateAsset& original, GameObject* parent = nullptr);
GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);

}  // namespace platform

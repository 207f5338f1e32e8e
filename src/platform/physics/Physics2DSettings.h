#pragma once
// A scene's physics layers and layer matrix, given to the world while this component is active:
//
//     { "type": "Physics2DSettings", "layers": ["Player", "Enemy", "PlayerBullet"],
//       "collisions": { "Player": ["Enemy"], "PlayerBullet": ["Enemy"] } }
//
// "Default" is layer 0 without being listed. `collisions` lists, for a layer, the layers it touches (the
// relation is symmetric); pairs listed nowhere do not touch. Without `collisions` every pair touches.
#include <map>
#include <string>
#include <vector>

#include "platform/object/Component.h"

namespace platform {

class Physics2DSettings : public Component {
  public:
    std::vector<std::string> layers;
    std::map<std::string, std::vector<std::string>> collisions;

    // Gives the layers and matrix to the world now (again after a change of the fields).
    void Apply();

    template <class V>
    void Reflect(V& v) {
        v("layers", layers);
        v("collisions", collisions);
    }

  protected:
    void OnEnable() override { Apply(); }
    void OnDisable() override;

  private:
    uint64_t _applied = 0;  // the world's layer generation this component made
};

}  // namespace platform

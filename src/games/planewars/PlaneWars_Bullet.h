#pragma once
// A bullet in flight: the player's fly up and the enemies' down at the game's bullet speed, also after game
// over, and each returns to the pool once it has left the field.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"

class PlaneWars_GameManager;

class PlaneWars_Bullet : public platform::Component {
  public:
    platform::Ref<PlaneWars_GameManager> gameManager;

    // Where it is, for tests that steer the plane.
    void DescribeForAutomation(platform::Json& out) const override;

    template <class V>
    void Reflect(V& v) {
        v("gameManager", gameManager);
    }

  protected:
    void Update() override;
};

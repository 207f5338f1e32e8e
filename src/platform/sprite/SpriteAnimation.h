#pragma once
// Steps a sprite renderer through a list of pictures at a fixed rate in scaled time, from the first picture
// each time its object becomes active (a pooled explosion plays again when it is taken from the pool).
// Without `loop` it holds the last picture once it has shown them all.
#include <memory>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/base/Ref.h"
#include "platform/object/Component.h"

namespace platform {

class SpriteRenderer;

class SpriteAnimation : public Component {
  public:
    std::vector<std::shared_ptr<Texture2D>> sprites;
    float framesPerSecond = 10;
    bool loop = false;
    // The renderer to drive; empty: the one on this object.
    Ref<SpriteRenderer> target;

    // The picture shown now, an index into `sprites` (0 before the first frame).
    size_t frame() const { return _frame; }
    // False once a one-shot animation holds its last picture.
    bool isPlaying() const;
    // Starts again from the first picture.
    void Restart();

    template <class V>
    void Reflect(V& v) {
        v("sprites", sprites);
        v("framesPerSecond", framesPerSecond);
        v("loop", loop);
        v("target", target);
    }

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    SpriteRenderer* Renderer() const;
    void Show(size_t frame);

    double _elapsed = 0;
    size_t _frame = 0;
};

}  // namespace platform

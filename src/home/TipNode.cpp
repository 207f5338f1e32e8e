/*
 * Switches a position dot between two images by scaling one up and the other down, at the pace of
 * the carousel's glide, and passes taps back to the carousel.
 */
#include "home/TipNode.h"

#include "home/ImageSwiper.h"
#include "platform/tween/Tweens.h"

using platform::Image;
using platform::Ref;
using platform::Tweens;
using platform::Vector3;

namespace {

// Compares squared distances, so 1e-10 means a distance of 0.00001; rounding left by a finished
// tween counts as full size.
bool DiffersFromOne(const Vector3& scale) {
    Vector3 d = scale - Vector3{1, 1, 1};
    return d.x * d.x + d.y * d.y + d.z * d.z >= 1e-10f;
}

void StopTweens(const Ref<Image>& look) {
    if (look) Tweens::Kill(*look->transform());
}

void GrowToFull(const Ref<Image>& look, float seconds) {
    if (look && DiffersFromOne(look->transform()->localScale))
        Tweens::Scale(*look->transform(), {1, 1, 1}, seconds);
}

// Shrinks the look away and hides it once it is gone.
void ShrinkAndHide(const Ref<Image>& look, float seconds) {
    if (!look) return;
    // Runs after the call has returned, so the lambda holds its own Ref and tests it again.
    Tweens::Scale(*look->transform(), {0, 0, 0}, seconds).OnComplete([look] {
        if (look) look->gameObject()->SetActive(false);
    });
}

void Show(const Ref<Image>& look) {
    if (look) look->gameObject()->SetActive(true);
}

}  // namespace

float TipNode::Seconds() const {
    return imageSwiper ? imageSwiper->swipeTime : kDefaultSeconds;
}

void TipNode::Selected() {
    // Both tweens stop before new ones start, so an interrupted shrink at 0.4 grows on from there.
    StopTweens(selImg);
    StopTweens(unselImg);
    GrowToFull(selImg, Seconds());
    Show(selImg);
    ShrinkAndHide(unselImg, Seconds());
}

void TipNode::Unselected() {
    StopTweens(selImg);
    StopTweens(unselImg);
    ShrinkAndHide(selImg, Seconds());
    Show(unselImg);
    GrowToFull(unselImg, Seconds());
}

void TipNode::Click() {
    if (imageSwiper) imageSwiper->ClickTips(refItem.Get());
}

TERVANE_COMPONENT(TipNode);

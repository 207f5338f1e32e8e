/*
 * Shows a training's tutorial picture from the shared cache or, failing that, by download.
 * ImageLoading resets the image, tries the cache and then starts a request that ends in
 * ImageSuccess or ImageFail. ImageSuccess takes the picture from the image itself, not from its
 * argument, and caches it under _imageName. ResterLoading asks again for that same name, so it is
 * stored before the request starts.
 */
#include "home/HomeImageProducts.h"

#include "core/HttpsConfig.h"
#include "net/HTTPWebRequest.h"
#include "platform/assets/PictureSize.h"
#include "platform/ui/RectTransform.h"
#include "platform/web/Url.h"

using platform::RectTransform;
using platform::Ref;

std::map<std::string, std::shared_ptr<platform::Texture2D>> HomeImageProducts::DicImages;

namespace {

RectTransform* RectOf(const Ref<platform::Image>& image) {
    return image ? dynamic_cast<RectTransform*>(image->transform()) : nullptr;
}

}  // namespace

std::string HomeImageProducts::ImageUrl(const std::string& name) {
    return HttpsConfig::ResourceUrl() + "/Tervane/HotUpdateResources/ImageTutorial/" +
           platform::Url::EscapePathSegment(name) + ".jpg";
}

void HomeImageProducts::FitToWidth() {
    RectTransform* rect = RectOf(ImageProducts);
    platform::PictureSize size =
        platform::PictureSizeOf(ImageProducts ? ImageProducts->sprite.get() : nullptr);
    // Without a usable size there is nothing to divide by. At Width 768, a 1536 by 1024 picture
    // gets the height 768 * 1024 / 1536 = 512.
    if (!rect || !size) return;
    rect->sizeDelta = {Width, Width * static_cast<float>(size.height) / static_cast<float>(size.width)};
}

void HomeImageProducts::ImageLoading(std::string name) {
    if (RectTransform* rect = RectOf(ImageProducts)) {
        rect->anchoredPosition.y = 0;
        rect->localPosition = {rect->localPosition.x, 0, 0};
    }
    if (ImageProductsFail) ImageProductsFail->SetActive(false);
    // ImageSuccess sets _loading, so it means that a picture has arrived, not that a request is
    // running.
    if (IsLood) {
        if (ImageProducts) ImageProducts->sprite = ImageLoad;
    } else if (_loading) {
        return;
    }
    if (auto it = DicImages.find(name); it != DicImages.end()) {
        if (ImageProducts) ImageProducts->sprite = it->second;
        FitToWidth();
        return;
    }
    _imageName = name;
    if (RectTransform* rect = RectOf(ImageProducts)) {
        if (platform::PictureSize size = platform::PictureSizeOf(ImageProducts->sprite.get()))
            rect->sizeDelta = {static_cast<float>(size.width), static_cast<float>(size.height)};
    }
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = ImageUrl(name);
    config.Image = ImageProducts;
    // The request may outlive this component, so the callbacks hold a Ref and test it first.
    Ref<HomeImageProducts> self(this);
    config.Fail = [self](const std::string& text) {
        if (self) self->ImageFail(text);
    };
    config.Success = [self](const std::string& text) {
        if (self) self->ImageSuccess(text);
    };
    HTTPWebRequest::Instance->TextureGet(std::move(config));
}

void HomeImageProducts::ImageSuccess(std::string) {
    if (!DicImages.contains(_imageName) && ImageProducts && ImageProducts->sprite)
        DicImages[_imageName] = ImageProducts->sprite;
    for (auto& object : LoadedObjects)
        if (object) object->SetActive(true);
    FitToWidth();
    _loading = true;
}

void HomeImageProducts::ImageFail(std::string) {
    if (ImageProductsFail) ImageProductsFail->SetActive(true);
}

void HomeImageProducts::ResterLoading() {
    ImageLoading(_imageName);
}

// Empties the cache for the other picture components too; a picture still on display lives on
// through its image's shared pointer.
void HomeImageProducts::OnDestroy() {
    if (!DicImages.empty()) DicImages.clear();
}

TERVANE_COMPONENT(HomeImageProducts);

#pragma once
// The tutorial picture of the training tab: fetched from the content server by the training's name into an
// image, with a placeholder while it loads, a failure marker whose button tries again, a cache of the
// pictures already fetched (shared by every such component until one of them is destroyed, which is when
// the home page is left) and a fixed display width, the height following the picture's proportions.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"

class HomeImageProducts : public platform::Component {
  public:
    float Width = 768;
    // Show the placeholder and load again on every call; when false, a component that has shown one
    // picture keeps it.
    bool IsLood = false;
    platform::Ref<platform::GameObject> ImageProductsFail;
    std::shared_ptr<platform::Texture2D> ImageLoad;
    platform::Ref<platform::Image> ImageProducts;
    std::vector<platform::Ref<platform::GameObject>> LoadedObjects;
    // NOTE: one per app, as its pictures are shared by every picture component; not a scene field.
    static std::map<std::string, std::shared_ptr<platform::Texture2D>> DicImages;
    std::string _imageName;
    bool _loading = false;

    // The picture's address for a training's name (percent-encoded as UTF-8).
    static std::string ImageUrl(const std::string& name);

    void ImageLoading(std::string name);
    void ResterLoading();
    void ImageSuccess(std::string obj);
    void ImageFail(std::string obj);

    template <class V>
    void Reflect(V& v) {
        v("Width", Width);
        v("IsLood", IsLood);
        v("ImageProductsFail", ImageProductsFail);
        v("ImageLoad", ImageLoad);
        v("ImageProducts", ImageProducts);
        v("LoadedObjects", LoadedObjects);
        v("_imageName", _imageName);
        v("_loading", _loading);
    }
    static void Handlers(platform::HandlerTable<HomeImageProducts>& h) {
        h.Add("ImageLoading", &HomeImageProducts::ImageLoading);
        h.Add("ResterLoading", &HomeImageProducts::ResterLoading);
    }

  protected:
    void OnDestroy() override;

  private:
    // The image at `Width` wide and the shown picture's proportions.
    void FitToWidth();
};

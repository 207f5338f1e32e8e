#pragma once
// One request of the app's HTTP client: where it goes, what it carries and whom it tells. The caller fills a
// fresh record and hands it to one operation of HTTPWebRequest, which keeps it until the result is
// dispatched. Every callback is optional.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Json.h"
#include "platform/base/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"

class HttpFromConfig {
  public:
    // Put in front of the toast texts and into the success log line.
    std::string Name;
    std::string Url;
    // The body of a JSON POST.
    std::string PostData;
    // When set, a downloaded bundle is registered under this name and Image shows its sprite of that name.
    std::string AbName;
    platform::Ref<platform::Image> Image;
    // The form fields of a form POST.
    std::map<std::string, std::string> FromDic;
    // The control that started the request: not interactable until the request has its answer or has
    // timed out, so a second tap cannot send it again. The API kinds take the button whose click sends
    // them when none is given.
    platform::Ref<platform::Selectable> Sender;

    std::function<void(std::shared_ptr<platform::AssetBundle>)> AssetBundleSuccess;
    std::function<void(std::shared_ptr<platform::AudioClip>)> AudioSuccess;
    std::function<void(const std::string&)> JsonSuccess;
    std::function<void(const std::string&)> TextSuccess;
    std::function<void(const std::string&)> DataSuccess;
    // API kinds: the whole body once the envelope reported success. Image kinds: "" once Image shows it.
    std::function<void(const std::string&)> Success;
    // API kinds: the body as the envelope check parsed it, right after Success, so that a caller who reads
    // the body (the login) does not parse it again.
    std::function<void(const platform::Json&)> ParsedSuccess;
    std::function<void(const std::string&)> Fail;
};

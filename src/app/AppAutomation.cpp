#include "app/AppAutomation.h"

#include <stdexcept>
#include <string>

#include "core/Navigation.h"
#include "platform/automation/AutomationDriver.h"
#include "scenes/MainDataManager.h"

using platform::Json;

void AppAutomation::Register(platform::AutomationDriver& driver) {
    // {"cmd":"navigate","scene":NAME}: answers once the move has started; the scene is there when the
    // "scene" command names it.
    driver.AddCommand("navigate", [](const Json& c) {
        auto scene = c.find("scene");
        if (scene == c.end() || !scene->is_string() || scene->get<std::string>().empty())
            throw std::runtime_error("\"scene\" (a scene name of the catalogue) is required");
        const std::string name = scene->get<std::string>();
        const std::string path = MainDataManager::GetInstance().GetScenePath(name);
        if (path.empty()) throw std::runtime_error("'" + name + "' is no scene of the catalogue");
        // Without the update driver a button's move is skipped silently; a test should hear of it.
        if (!Navigation::HasNavigator()) throw std::runtime_error("there is no update driver to move with");
        Navigation::Navigate(name);
        return Json{{"scene", name}, {"path", path}};
    });
}

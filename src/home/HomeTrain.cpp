/*
 * Maps a training entry's name to its instruction text and scene through one table. Tapping an
 * entry stores its name and fills the tutorial panel; the start buttons look the name up again and
 * pass the scene to HomePageControl::LoadScene.
 */
#include "home/HomeTrain.h"

#include "core/GameConst.h"
#include "home/HomePageControl.h"

namespace {

// Refers to the GameConst strings without copying them, so they must outlive the table.
struct Training {
    const std::string& name;
    const std::string& text;
    const char* scene;
};

const Training kTrainings[] = {
    {GameConst::Home_TrainGame1, GameConst::Home_TrainText1, "SharpnessTraining"},
    {GameConst::Home_TrainGame2, GameConst::Home_TrainText2, "TextSelect"},
    {GameConst::Home_TrainGame3, GameConst::Home_TrainText3, "PlaneWars"},
};

const Training* Find(const std::string& name) {
    for (const auto& t : kTrainings)
        if (t.name == name) return &t;
    // Callers must test for null, as an object's name need not be in the table.
    return nullptr;
}

}  // namespace

std::string HomeTrain::GetSceneName(const std::string& scene) {
    const Training* t = Find(scene);
    return t ? t->scene : "";
}

void HomeTrain::OperatingInstructions(platform::Ref<platform::GameObject> game) {
    if (!game) return;
    // Despite the field's name, this is the entry's name; OnClickLoadGame turns it into a scene.
    _scene = game->name();
    if (const Training* t = Find(_scene); t && ImageText) ImageText->text = t->text;
    if (Train) Train->SetActive(true);
    if (ImageProducts) ImageProducts->ImageLoading(_scene);
    if (VideoPlayer) VideoPlayer->VideoLoading(_scene);
}

void HomeTrain::OnClickLoadGame() {
    HomePageControl::LoadScene(GetSceneName(_scene));
}

void HomeTrain::ButtonLoadGame(platform::Ref<platform::GameObject> game) {
    if (!game) return;
    HomePageControl::LoadScene(GetSceneName(game->name()));
}

TERVANE_COMPONENT(HomeTrain);

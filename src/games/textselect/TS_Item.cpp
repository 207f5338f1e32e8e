/*
 * Finds the scene's controller once at start and forwards a press on this option to it while its
 * IsOnCilk is set.
 */
#include "games/textselect/TS_Item.h"

#include "games/textselect/TS_GameManager.h"
#include "platform/object/Objects.h"

void TS_Item::Start() {
    tS_GameManager = platform::Ref<TS_GameManager>(platform::FindObjectOfType<TS_GameManager>());
}

void TS_Item::But_Item() {
    if (tS_GameManager && tS_GameManager->IsOnCilk) tS_GameManager->TextLineTrue(IsAsner);
}

TERVANE_COMPONENT(TS_Item);

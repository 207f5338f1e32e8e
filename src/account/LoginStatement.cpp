/*
 * Keeps the acceptance as an integer preference: a missing or 0 value shows the panel, and the 1
 * stored by ButtonYes hides it at the next OpenStatement.
 */
#include "account/LoginStatement.h"

#include "core/GameConst.h"
#include "platform/object/GameObject.h"
#include "platform/prefs/PlayerPrefs.h"

void LoginStatement::OpenStatement() {
    gameObject()->SetActive(platform::PlayerPrefs::GetInt(GameConst::MyUserStatement, 0) == 0);
}

void LoginStatement::ButtonYes() {
    platform::PlayerPrefs::SetInt(GameConst::MyUserStatement, 1);
}

TERVANE_COMPONENT(LoginStatement);

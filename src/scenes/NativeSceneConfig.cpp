/*
 * Applies the config asset macro to NativeSceneConfig, outside its header.
 */
#include "scenes/NativeSceneConfig.h"

TERVANE_CONFIG_ASSET(NativeSceneConfig);

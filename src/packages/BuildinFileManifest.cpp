/*
 * Registers the built-in file list type through the config asset macro.
 */
#include "packages/BuildinFileManifest.h"

TERVANE_CONFIG_ASSET(BuildinFileManifest);

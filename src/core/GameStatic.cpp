#include "core/GameStatic.h"

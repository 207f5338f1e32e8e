#include "platform/app/SystemInfo.h"

namespace platform {

SystemInfo& SystemInfo::Get() {
    static SystemInfo info;
    return info;
}

}  // namespace platform

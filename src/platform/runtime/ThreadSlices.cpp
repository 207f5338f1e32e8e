/*
 * Asks through a raw system call for the calling thread, which the thread id 0 stands for, and
 * passes the slice length in sched_runtime.
 */
#include "platform/runtime/ThreadSlices.h"

#include <linux/sched.h>
#include <linux/sched/types.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// The shortest slice the kernel grants.
constexpr uint64_t kSliceNanoseconds = 100'000;

}  // namespace

bool PreferShortSlices() {
    sched_attr attr{};
    // The kernel reads the size to tell which layout of the structure it was given.
    attr.size = sizeof attr;
    attr.sched_policy = SCHED_NORMAL;
    attr.sched_runtime = kSliceNanoseconds;
    return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

}  // namespace platform

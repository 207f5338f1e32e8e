/*
 * Collects facts about a Linux machine from /proc, /sys, /etc and a few system calls. The first
 * SystemInfo::Get runs Read, which fills one process-wide object through the small helpers; later
 * calls return that same object. A source that is missing or cannot be parsed gives an empty text
 * or 0, so the helpers report no errors. The graphics fields are not touched here and keep their
 * defaults.
 */
#include "platform/app/SystemInfo.h"

#include <sodium.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {
namespace {

// For a text of blanks alone the first erase already empties it, and the second then has nothing
// to remove.
std::string Trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    if (in) std::getline(in, line);
    return Trim(line);
}

// The value of the first "key : value" line of a /proc file.
std::string ProcValue(const char* path, std::string_view key) {
    // Splits at the first colon, so a value may hold colons itself. The key must match whole and
    // in case. In /proc/cpuinfo, which repeats its keys for each processor, the first processor's
    // value is returned.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (Trim(line.substr(0, colon)) == key) return Trim(line.substr(colon + 1));
    }
    return {};
}

std::string OsReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=". Quotes are removed only as a matching pair: "Some
        // Linux" in double quotes becomes Some Linux, and an unquoted value stays as it is.
        std::string v = line.substr(12);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

std::string OperatingSystem() {
    std::string name = OsReleaseName();
    utsname u{};
    std::string kernel;
    if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    if (name.empty()) return kernel;
    return kernel.empty() ? name : name + " (" + kernel + ")";
}

// The machine id is a secret of the machine: only its hash leaves the device.
std::string UniqueIdentifier() {
    std::string id = ReadFirstLine("/etc/machine-id");
    if (id.empty()) id = ReadFirstLine("/var/lib/dbus/machine-id");
    // sodium_init may be called again after it has succeeded: it then returns 1, and only a
    // negative result is a failure.
    if (id.empty() || sodium_init() < 0) return {};
    static constexpr char kContext[] = "tervane-device-id";
    unsigned char hash[20];
    // The context string is the key of the hash, without its closing zero, so the result differs
    // from a plain hash of the same id. Changing the string or the hash length changes the
    // identifier of every device. The 20 bytes become 40 hex digits.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(id.data()), id.size(),
                       reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

int MemoryMegabytes() {
    std::string v = ProcValue("/proc/meminfo", "MemTotal");  // "16318480 kB"
    long long kb = 0;
    // Extraction stops at the blank before the unit: "16318480 kB" gives 16318480, and divided by
    // 1024 that is 15936. An empty value leaves kb at 0.
    std::istringstream(v) >> kb;
    return static_cast<int>(kb / 1024);
}

int ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    // The standard lets hardware_concurrency return 0 when the count is not known.
    if (n == 0) {
        long s = sysconf(_SC_NPROCESSORS_ONLN);
        n = s > 0 ? static_cast<unsigned>(s) : 0;
    }
    return static_cast<int>(n);
}

int ProcessorMegahertz() {
    // The highest clock the processor reaches, else the one /proc/cpuinfo shows at this moment.
    std::string max = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");  // kHz
    if (!max.empty()) {
        long long khz = 0;
        std::istringstream(max) >> khz;
        if (khz > 0) return static_cast<int>(khz / 1000);
    }
    double mhz = 0;
    std::istringstream(ProcValue("/proc/cpuinfo", "cpu MHz")) >> mhz;
    return static_cast<int>(std::lround(mhz));
}

std::string ProcessorType() {
    // Key names differ between processor families, so the first one with a value wins; without
    // any, the machine name from uname stands in.
    for (const char* key : {"model name", "Model", "Hardware", "Processor", "cpu model"}) {
        std::string v = ProcValue("/proc/cpuinfo", key);
        if (!v.empty()) return v;
    }
    utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the last zero stays in place even if a long
    // name is cut without a terminator.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

SystemInfo Read() {
    SystemInfo info;
    info.deviceModel = ReadFirstLine("/sys/class/dmi/id/product_name");
    info.deviceName = HostName();
    info.deviceType = "Desktop";
    info.systemMemorySize = MemoryMegabytes();
    info.operatingSystem = OperatingSystem();
    info.deviceUniqueIdentifier = UniqueIdentifier();
    info.processorType = ProcessorType();
    info.processorCount = ProcessorCount();
    info.processorFrequency = ProcessorMegahertz();
    return info;
}

}  // namespace

SystemInfo& SystemInfo::Get() {
    // The language runs this initialiser once, even when several threads arrive together. Callers
    // get a reference to the shared object, so a change made through it is seen by all.
    static SystemInfo info = Read();
    return info;
}

}  // namespace platform

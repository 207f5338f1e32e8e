#pragma once
// Runs the real tervane binary headless under the automation driver and talks to it line by line.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Json.h"

extern char** environ;

class AppProcess {
  public:
    explicit AppProcess(const std::filesystem::path& dataDir, std::vector<std::string> env = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, devnull, 2);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // TERVANE_E2E_APP runs another build of the app through the same walks (the memory bench's release).
        const char* other = std::getenv("TERVANE_E2E_APP");
        std::string exe = other && *other ? other : TERVANE_APP_BINARY;
        std::string dir = dataDir.string();
        std::vector<char*> argv{exe.data(),
                                const_cast<char*>("--headless"),
                                const_cast<char*>("--automation"),
                                const_cast<char*>("--data-dir"),
                                dir.data(),
                                nullptr};
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            envStrings.emplace_back(*e);
        for (auto& e : env)
            envStrings.push_back(e);
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(devnull);
        close(in[0]);
        close(out[1]);
        _in = fdopen(in[1], "w");
        _out = fdopen(out[0], "r");
    }
    ~AppProcess() {
        if (_in) fclose(_in);
        if (_out) fclose(_out);
        if (_pid > 0) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == 0) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
            }
        }
    }
    bool Started() const { return _pid > 0 && _in && _out; }

    platform::Json Send(const platform::Json& command) {
        std::string line = command.dump() + "\n";
        fputs(line.c_str(), _in);
        fflush(_in);
        std::string answer;
        int c;
        while ((c = fgetc(_out)) != EOF && c != '\n')
            answer += static_cast<char>(c);
        auto j = platform::Json::parse(answer, nullptr, false);
        return j.is_discarded() ? platform::Json{{"ok", false}, {"error", "no answer: " + answer}} : j;
    }

    // Ticks 0.1 s of app time at a time until `done` holds, for at most `seconds` of real time: downloads
    // and requests take real time however fast the app's clock runs, and a loaded machine is slow.
    bool TickUntil(const std::function<bool()>& done, double seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            Send({{"cmd", "tick"}, {"seconds", 0.1}});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Until `name` is the active scene; then a few frames more, in which the update driver takes the
    // loading panel down.
    bool WaitForScene(const std::string& name, double seconds = 20) {
        if (!TickUntil([&] { return Send({{"cmd", "scene"}})["active"] == name; }, seconds)) return false;
        Send({{"cmd", "tick"}, {"frames", 3}});
        return true;
    }

    // Waits for the process to end by itself; its exit code, or -1.
    int Wait() {
        if (_in) {
            fclose(_in);
            _in = nullptr;
        }
        int status = 0;
        if (_pid <= 0 || waitpid(_pid, &status, 0) != _pid) return -1;
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t _pid = -1;
    FILE* _in = nullptr;
    FILE* _out = nullptr;
};

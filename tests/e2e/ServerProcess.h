#pragma once
// Runs the real tervane-server on a free loopback port for end-to-end tests, and stops it. It serves the
// build's publish tree, or `content` when given; its request log goes to `logFile` when given; `extraArgs`
// go to the server as they are (for example the API's --dev and --db).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPorts.h"

extern char** environ;

class ServerProcess {
  public:
    explicit ServerProcess(std::filesystem::path content = {}, std::filesystem::path logFile = {},
                           std::vector<std::string> extraArgs = {})
        : _port(test::FreeLoopbackPort()),
          _content(std::move(content)),
          _log(std::move(logFile)),
          _extra(std::move(extraArgs)) {
        Start();
    }
    ~ServerProcess() { Stop(); }

    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    bool running() const { return _pid > 0; }
    const std::filesystem::path& logFile() const { return _log; }

    void Start() {
        if (_pid > 0) return;
        std::string exe = TERVANE_SERVER_BINARY;
        std::string listen = "127.0.0.1:" + std::to_string(_port);
        std::string content = _content.string();
        std::string log = _log.empty() ? std::string("/dev/null") : _log.string();
        std::vector<char*> argv{exe.data(), const_cast<char*>("--listen"), listen.data()};
        if (!_content.empty()) {
            argv.push_back(const_cast<char*>("--content"));
            argv.push_back(content.data());
        }
        for (auto& arg : _extra)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Nothing of the test's own: a server outliving a crashed test must not hold its output open.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (posix_spawn(&_pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Ready once it accepts connections (bounded: about 10 s).
        for (int i = 0; i < 200 && _pid > 0 && !Accepts(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void Stop() {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
    }

  private:
    bool Accepts() const { return test::LoopbackAccepts(_port); }

    int _port;
    std::filesystem::path _content, _log;
    std::vector<std::string> _extra;
    pid_t _pid = -1;
};

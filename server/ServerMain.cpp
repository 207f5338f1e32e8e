// tervane-server: the content server for development, serving a published package tree over HTTP.
#include <httplib.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "StaticFiles.h"

namespace {

void Usage() {
    std::cerr << "usage: tervane-server --listen HOST:PORT [--content DIR]\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen;
    std::string content = TERVANE_DEFAULT_CONTENT_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--listen" || arg == "--content") && i + 1 < argc) {
            (arg == "--listen" ? listen : content) = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    size_t colon = listen.rfind(':');
    int port = -1;
    if (colon != std::string::npos) {
        try {
            port = std::stoi(listen.substr(colon + 1));
        } catch (const std::exception&) {
            port = -1;
        }
    }
    if (colon == std::string::npos || colon == 0 || port < 0 || port > 65535) {
        std::cerr << "tervane-server: --listen needs HOST:PORT, such as 127.0.0.1:8080\n";
        return 2;
    }
    std::string host = listen.substr(0, colon);

    StaticFiles files(content);
    httplib::Server server;
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "%s %s %s %d\n", req.remote_addr.c_str(), req.method.c_str(), req.path.c_str(),
                     res.status);
    });
    // The app downloads up to 10 files at once and reuses its connections.
    server.set_keep_alive_max_count(100);
    files.Mount(server);
    if (!server.bind_to_port(host, port)) {
        std::cerr << "tervane-server: cannot listen on " << listen << "\n";
        return 1;
    }
    std::cerr << "tervane-server: serving " << content << " on http://" << listen << "/\n";
    return server.listen_after_bind() ? 0 : 1;
}

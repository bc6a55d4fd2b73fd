// The stand-in game service for local play: serves on 127.0.0.1 until interrupted.
//
//   fernvale-standin [--port N] [--data FILE] [--min-build N] [--seed N]
//
// The first line of output is the port it listens on (--port 0 picks a free one).
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "Tools/StandInService/StandInService.h"

namespace {

int Usage() {
    std::cerr << "usage: fernvale-standin [--port N] [--data FILE] [--min-build N] [--seed N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Fernvale::StandIn::ServiceOptions options;
    int port = 8787;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view flag = argv[i];
            if (i + 1 >= argc) return Usage();
            const std::string value = argv[++i];
            if (flag == "--port")
                port = std::stoi(value);
            else if (flag == "--data")
                options.DataPath = value;
            else if (flag == "--min-build")
                options.MinimumBuild = std::stoi(value);
            else if (flag == "--seed")
                options.Seed = std::stoll(value);
            else
                return Usage();
        }
    } catch (const std::exception&) {
        return Usage();
    }

    // Interrupts are taken by sigwait below; the server's threads inherit the blocked set.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        Fernvale::StandIn::StandInService service(options);
        const int bound = service.Start(port);
        std::cout << bound << std::endl;
        std::cout << "Serving the stand-in game service on http://127.0.0.1:" << bound << "/" << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.Stop();
    } catch (const std::exception& e) {
        std::cerr << "fernvale-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

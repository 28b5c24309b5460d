// The laboratory program.

#include <iostream>
#include <optional>
#include <span>

#include "app/platform/application.h"
#include "app/start.h"

int main(int argc, char** argv)
{
    std::optional<ombrel::platform::Application> application;
    try {
        application.emplace(argc, argv);
    } catch (std::exception const& error) {
        // Without a display there is no box to show the failure in.
        std::cerr << "VESK OMBREL 启动失败: " << error.what() << '\n';
        return 1;
    }
    return ombrel::laboratory(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}

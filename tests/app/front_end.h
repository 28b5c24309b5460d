#pragma once

// The laboratory started as the program starts it, in a fresh working
// folder, with its window shown and the window timer stopped: tests send
// the timer messages themselves, on a scripted clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/platform/application.h"
#include "app/platform/window.h"
#include "app/start.h"
#include "app/state.h"
#include "ecology/species.h"
#include "lab/lab.h"

namespace ombrel::testing {

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("ombrel_app_" + std::string(info->test_suite_name()) + "_" + std::string(info->name()) + "_" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        resetState();
        startUp();
        timerStarted = platform::timerRunning();
        platform::stopTimer();
        platform::processEvents();
    }

    void TearDown() override
    {
        if (platform::windowExists())
            platform::destroyWindow();
        // Consume the quit code of the window's end, so the next test's
        // message loop does not return at once.
        platform::quit(0);
        platform::run();
        resetState();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    static Lab& lab() { return *state().lab; }

    // One species the atlas writer accepts: a single block.
    static void catalogueOneSpecies()
    {
        vesk::BioAssembly species;
        species.blocks.resize(1);
        species.id = "species-00c0ffee00c0ffee";
        species.replications = 1;
        lab().ecology.catalogue.push_back(species);
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
    bool timerStarted = false; // by start-up, before the fixture stopped it
};

} // namespace ombrel::testing

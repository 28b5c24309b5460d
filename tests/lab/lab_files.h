/*
 * Shared helpers for the lab tests. TempFolder gives each test its own directory under the system
 * temp path, named from the suite, the test name and the process id. It clears that directory
 * before the test and removes it afterwards. write() places a file at a relative path below it and
 * returns the full path. habitatNumbers produces predictable numeric text for habitat files.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace ombrel::testing {

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("ombrel_" + std::string(info->test_suite_name()) + "_" + std::string(info->name()) + "_" +
                  std::to_string(::getpid()));
        // Clears anything left under the same name before recreating the folder, so every test
        // starts empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(std::filesystem::path const& name, std::string const& text) const
    {
        std::filesystem::path const path = folder / name;
        // Creates intermediate directories, so names like "assets/habitats.txt" work without extra
        // setup.
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes the bytes unchanged, so "\r\n" reaches the reader as written. The
        // temporary stream is flushed and closed at the end of this statement, before the path is
        // returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder;
};

// `count` habitat numbers 0, 1, 2, ... one per line.
inline std::string habitatNumbers(std::size_t count)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
        text += std::to_string(k % 13) + "\n";
    return text;
}

} // namespace ombrel::testing

#pragma once
// A folder of its own for one test, removed with everything in it at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Engine/Core/Resources.h"

namespace Fernvale::Testing {

class TempFolder {
public:
    TempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("fv-") + test->test_suite_name() + "-" + test->name() + "-" + std::to_string(::getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes a file below the folder, making its folders.
    void Write(const std::filesystem::path& relative, std::string_view text) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

// A temporary folder that is the only resource overlay while it lives: what a test writes below
// it replaces the shipped resource of that name.
class OverlayFolder : public TempFolder {
public:
    OverlayFolder() {
        Engine::Resources::ClearOverlays();
        Engine::Resources::AddOverlay(Path());
    }
    ~OverlayFolder() { Engine::Resources::ClearOverlays(); }
};

}  // namespace Fernvale::Testing

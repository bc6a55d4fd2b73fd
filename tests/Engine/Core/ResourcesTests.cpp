/*
 * Tests how resources are found by name in a shipped folder and in overlay folders laid over it.
 * Names are relative paths without an extension, and a missing one gives an empty result rather
 * than an exception. The root and the overlays are shared by the whole process, so the fixture
 * sets them up afresh for each test and clears the overlays afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Engine/Core/Resources.h"

namespace {

namespace fs = std::filesystem;
namespace R = Engine::Resources;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("fv-res-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(base);
        shipped = base / "shipped";
        overlay = base / "overlay";
        fs::create_directories(shipped / "Settings");
        fs::create_directories(shipped / "FernvaleUI");
        fs::create_directories(overlay / "Settings");
        R::SetRoot(shipped);
        R::ClearOverlays();
    }
    void TearDown() override {
        R::ClearOverlays();
        fs::remove_all(base);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    fs::path base, shipped, overlay;
};

TEST_F(ResourcesTest, OverlayComesFirstThenShipped) {
    Write(shipped / "Settings" / "ConnectionSettings.json", "shipped");
    Write(shipped / "Settings" / "ClientBuild.txt", "42\n");
    EXPECT_EQ(R::LoadText("Settings/ConnectionSettings").value(), "shipped");
    R::AddOverlay(overlay);
    // Written after the overlay was added and after the shipped file had been loaded once, so the
    // lookup must go to the disk on each load.
    Write(overlay / "Settings" / "ConnectionSettings.json", "overlay");
    EXPECT_EQ(R::LoadText("Settings/ConnectionSettings").value(), "overlay");
    // Not in the overlay, so the shipped file is used; the line break at its end is kept.
    EXPECT_EQ(R::LoadText("Settings/ClientBuild").value(), "42\n");
}

TEST_F(ResourcesTest, MissingResourceIsAnOrdinaryResult) {
    EXPECT_FALSE(R::LoadText("Settings/Nothing").has_value());
    EXPECT_FALSE(R::LoadBytes("Nothing/At/All").has_value());
}

TEST_F(ResourcesTest, PathsCannotLeaveTheFolder) {
    // This file really exists one level above the root, so "../secret" fails because the path is
    // refused and not because nothing is there.
    Write(base / "secret.txt", "no");
    for (const char* bad : {"../secret", "Settings/../../secret", "/etc/passwd", "./Settings/X", "Settings//X",
                            "Settings\\X", "", "Settings/."}) {
        EXPECT_FALSE(R::IsSafePath(bad)) << bad;
        EXPECT_FALSE(R::LoadText(bad).has_value()) << bad;
    }
    EXPECT_TRUE(R::IsSafePath("FernvaleUI/Buildings/mill"));
    // Two dots are refused only as a whole path segment; inside a name they are harmless.
    EXPECT_TRUE(R::IsSafePath("a..b/c"));
}

TEST_F(ResourcesTest, ListsAFolderInOrdinalOrder) {
    Write(shipped / "FernvaleUI" / "b.css", "");
    Write(shipped / "FernvaleUI" / "A.css", "");
    Write(shipped / "FernvaleUI" / "a.css", "");
    Write(shipped / "FernvaleUI" / "notes.txt", "");
    fs::create_directories(overlay / "FernvaleUI");
    Write(overlay / "FernvaleUI" / "a.css", "overlay");
    R::AddOverlay(overlay);
    // Ordinal order puts "A" (65) before "a" (97). The name found in both folders is listed once,
    // and the .txt file is left out.
    EXPECT_EQ(R::List("FernvaleUI", ".css"),
              (std::vector<std::string>{"FernvaleUI/A", "FernvaleUI/a", "FernvaleUI/b"}));
    EXPECT_EQ(R::LoadText("FernvaleUI/a").value(), "overlay");
}

}  // namespace

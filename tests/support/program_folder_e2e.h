// The ground the end-to-end tests stand on: a private program folder (staged programs copied
// in, stand-ins for the ones a test only watches being started), private settings and runtime
// folders, and a private virtual desktop. The folders are removed after a passing test and kept
// (and named on stderr) after a failing one.
#pragma once

#include "xdesktop.h"

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::testing {

// Where the build stages the programs.
std::filesystem::path StagedApp();

class ProgramFolderE2E : public ::testing::Test {
protected:
    void TearDown() override;

    // Makes the folders under a new /tmp/<prefix>XXXXXX, the program folder by the name given;
    // false (with a failure) when it cannot.
    bool MakeFolders(const char* prefix, const char* programFolder = "app");
    // A copy, not a link: each program finds its program folder through its own executable.
    void CopyStaged(const std::string& program) const;
    // Shell stand-ins in the program folder that log "name|working folder|arguments", and the
    // desktop's opener first on PATH doing the same.
    void WriteLoggingStandIns(std::initializer_list<const char*> programs) const;
    // Stand-ins at these paths that log "name|start time in ms since 1970|arguments", for tests
    // that check when things started.
    void WriteTimedStandIns(std::initializer_list<std::filesystem::path> files) const;
    // Starts the desktop; false (with a failure) when it cannot be made.
    bool StartDesktop(bool compositor);

    // What every program under test runs with: this desktop (when there is one), these folders,
    // the stand-ins' folder first on PATH, the C locale.
    std::vector<std::string> Env() const;
    // Only the folders: settings, runtime, and the stand-ins' folder first on PATH.
    std::vector<std::string> FolderEnv() const;

    std::filesystem::path IniPath() const { return config_ / "Zentrik" / "Vantor.ini"; }
    void WriteIni(const std::string& text) const;
    std::string ReadIni() const;
    // A key's value as the file holds it (sections and keys in any case); nothing when absent.
    std::optional<std::string> IniEntry(const std::string& section, const std::string& key) const;

    // zentrik-msg against this test's runtime folder and desktop.
    RunResult Msg(const std::vector<std::string>& args) const;
    // Inner rectangle on screen, from xwininfo.
    QRect Geometry(unsigned long window) const;

    // Lines the stand-ins wrote.
    std::vector<std::string> Log() const;
    bool WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const;

    std::unique_ptr<XDesktop> desktop_;
    std::filesystem::path root_, app_, bin_, config_, runtime_, log_;
};

} // namespace zentrik::testing

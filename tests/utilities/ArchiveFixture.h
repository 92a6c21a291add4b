// SPDX-License-Identifier: GPL-3.0-or-later
// A data folder with ARCHIVE.LOG and errors.log, two log folders, a fixed clock and a site table,
// for the tests of the archiving run.
#pragma once

#include "utilities/archive/ArchiveWizard.h"
#include "utilities/archive/ZipArchive.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/RecordingPrompter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace ostrel::test {

namespace fs = std::filesystem;
using archive::ArchiveWizard;

/// unzip's own test of every entry's checksum; true when it passes.
inline bool unzipTestPasses(const fs::path& archive)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp("unzip", "unzip", "-tqq", archive.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ArchiveRun : public ::testing::Test {
protected:
    TempDir data, logs1, logs2;
    platform::FakeClock clock{*values::Date::fromParts(2024, 6, 30, 12, 0, 0)};
    core::ProgramLog archiveLog{data.path(), clock, ArchiveWizard::LOG_FILE};
    platform::RecordingPrompter prompter;
    core::ErrorsLog errors{data.path(), clock, prompter, "ZIPWIZARD:", "Ostrel"};
    core::SiteTable sites;
    int pumps = 0;
    std::function<void()> onPump;  // runs where the window would let events run

    std::unique_ptr<ArchiveWizard> wizard(bool automatic = false, int32_t minimumAge = 30)
    {
        errors.setShowBox(!automatic);
        auto w = std::make_unique<ArchiveWizard>(ArchiveWizard::Parts{
            core::Branding{}, sites, minimumAge, automatic, archiveLog, errors, prompter, clock, [this] {
                ++pumps;
                if (onPump)
                    onPump();
            }});
        w->Load();
        return w;
    }

    void addSite(std::string name, std::string folder, std::string mask, bool autoArchive = true, bool ftp = false)
    {
        core::SiteRecord site;
        site.Name = std::move(name);
        site.Folder = std::move(folder);
        site.Mask = std::move(mask);
        site.AutoArchive = autoArchive;
        site.FTP = ftp;
        sites.Sites.push_back(std::move(site));
    }

    /// A log last written `daysAgo` calendar days before the clock's today, at 23:59.
    fs::path writeLog(const TempDir& dir, const std::string& name, const std::string& bytes, int daysAgo)
    {
        const fs::path file = dir.write(name, bytes);
        const values::Date when = clock.now().dateOnly().addDays(-daysAgo).addSeconds(86399);
        fs::last_write_time(file, std::chrono::file_clock::from_sys(when.toTimePoint()));
        return file;
    }

    std::string log() const { return TempDir::read(data / ArchiveWizard::LOG_FILE); }
};

}  // namespace ostrel::test

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ostrel::platform;

namespace {

// The returned function owns its copy of the map, so the pointers it hands out stay valid as long
// as that function object does. An unknown name gives a null pointer, just as getenv does.
Paths::Getenv fakeEnv(std::map<std::string, std::string> vars)
{
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

}  // namespace

TEST(Paths, FoldersComeFromTheEnvironment)
{
    // clang-format off
    const Paths p = Paths::fromEnvironment(fakeEnv({{"OSTREL_HOME", "/opt/ostrel"},
                                                   {"OSTREL_MACHINE_STORE", "/srv/ostrel-machine"},
                                                   {"XDG_CONFIG_HOME", "/home/ann/.cfg"},
                                                   {"HOME", "/home/ann"}}));
    // clang-format on
    EXPECT_EQ(p.programFolder, "/opt/ostrel");
    EXPECT_EQ(p.machineStore, "/srv/ostrel-machine");
    // XDG_CONFIG_HOME wins over HOME, and the program's own folder name is added to it. The
    // machine store above is taken as it stands.
    EXPECT_EQ(p.userStore, "/home/ann/.cfg/ostrel");
}

TEST(Paths, DefaultsWhenUnsetOrEmpty)
{
    // The loop value picks the case and labels its failures: "unset" leaves the three variables
    // out, the other sets them to empty text. Both must end in the same defaults.
    for (const char* empty : {"unset", ""}) {
        std::map<std::string, std::string> vars{{"HOME", "/home/bob"}};
        if (std::string(empty).empty())
            vars.insert({{"OSTREL_HOME", ""}, {"OSTREL_MACHINE_STORE", ""}, {"XDG_CONFIG_HOME", ""}});
        const Paths p = Paths::fromEnvironment(fakeEnv(vars));
        // The folder of this test executable.
        EXPECT_EQ(p.programFolder, std::filesystem::read_symlink("/proc/self/exe").parent_path()) << empty;
        EXPECT_EQ(p.machineStore, "/var/lib/ostrel") << empty;
        EXPECT_EQ(p.userStore, "/home/bob/.config/ostrel") << empty;
    }
}

TEST(Paths, RelativeXdgConfigHomeIsIgnored)
{
    // A relative value counts as not set, so the path is built from HOME and does not depend on
    // the current folder.
    const Paths p = Paths::fromEnvironment(fakeEnv({{"XDG_CONFIG_HOME", "relative/cfg"}, {"HOME", "/home/cy"}}));
    EXPECT_EQ(p.userStore, "/home/cy/.config/ostrel");
}

TEST(Paths, TheProcessEnvironmentIsReadByDefault)
{
    // The test main points all three at temporary folders.
    const Paths p = Paths::fromEnvironment();
    // These checks need all three variables to be set, since getenv gives a null pointer for a
    // missing one and no path can be made from that.
    EXPECT_EQ(p.programFolder, std::getenv("OSTREL_HOME"));
    EXPECT_EQ(p.machineStore, std::getenv("OSTREL_MACHINE_STORE"));
    EXPECT_EQ(p.userStore, std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "ostrel");
}

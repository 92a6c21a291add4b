// SPDX-License-Identifier: GPL-3.0-or-later
// Run-time folders from the environment; see Paths.h.
#include "Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ostrel::platform {
namespace {

std::filesystem::path executableFolder()
{
    // The error code keeps a missing or unreadable /proc from throwing. The current folder then
    // stands in, and if that fails too the result is an empty path.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

std::filesystem::path homeFolder(const Paths::Getenv& env)
{
    // An empty HOME falls through to the user database like an unset one.
    if (const char* home = env("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    // Last resort, so that the path built from it stays absolute.
    return "/";
}

}  // namespace

Paths Paths::fromEnvironment(const Getenv& getenv)
{
    const Getenv env = getenv ? getenv : Getenv([](const char* name) { return std::getenv(name); });
    auto set = [&](const char* name) -> const char* {
        const char* v = env(name);
        return v && *v ? v : nullptr;
    };
    Paths paths;
    paths.programFolder = set("OSTREL_HOME") ? std::filesystem::path(set("OSTREL_HOME")) : executableFolder();
    paths.machineStore = set("OSTREL_MACHINE_STORE") ? set("OSTREL_MACHINE_STORE") : DEFAULT_MACHINE_STORE;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    const char* xdg = set("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME=conf and HOME=/home/u the relative value is passed over, and userStore
    // becomes /home/u/.config/ostrel.
    const std::filesystem::path config =
        xdg && xdg[0] == '/' ? std::filesystem::path(xdg) : homeFolder(env) / ".config";
    paths.userStore = config / "ostrel";
    return paths;
}

}  // namespace ostrel::platform

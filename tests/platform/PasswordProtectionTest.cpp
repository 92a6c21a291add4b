// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PasswordProtection.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using platform::PasswordProtection;

TEST(PasswordProtection, SealsWithAPrivateMachineKeyAndOpensAgain)
{
    test::TempDir store;
    PasswordProtection passwords(store.path());
    EXPECT_FALSE(std::filesystem::exists(passwords.keyFile()));

    auto sealed = passwords.protect("s3cret, with comma");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find("s3cret"), std::string::npos);
    EXPECT_EQ(sealed->find_first_of("\r\n,; "), std::string::npos);  // fits any settings line
    EXPECT_EQ(passwords.unprotect(*sealed), "s3cret, with comma");

    struct stat st {};
    ASSERT_EQ(::stat(passwords.keyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // A fresh nonce every time: the same password never looks the same twice.
    EXPECT_NE(*passwords.protect("s3cret, with comma"), *sealed);
}

TEST(PasswordProtection, ValuesThatDoNotOpenAreClearPasswordsOfOlderFiles)
{
    test::TempDir store, other;
    PasswordProtection passwords(store.path());
    auto sealedHere = passwords.protect("pw");
    auto sealedElsewhere = PasswordProtection(other.path()).protect("pw");
    ASSERT_TRUE(sealedHere && sealedElsewhere);

    std::string damaged = *sealedHere;
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';

    // What a reader keeps for each stored value.
    const std::pair<std::string, std::string> cases[] = {
        {"hunter2", "hunter2"},                // clear, not Base64
        {"QUJDREVGR0g=", "QUJDREVGR0g="},      // Base64, but too short to be sealed
        {*sealedElsewhere, *sealedElsewhere},  // sealed with another machine's key
        {damaged, damaged},
        {"", ""},
        {*sealedHere, "pw"},
    };
    for (const auto& [stored, kept] : cases)
        EXPECT_EQ(passwords.openOrKeep(stored), kept) << stored;
    EXPECT_FALSE(passwords.unprotect(damaged));
    EXPECT_EQ(*passwords.protect(""), "");
}

TEST(PasswordProtection, TwoProgramsStartingAtOnceAgreeOnOneKey)
{
    test::TempDir store;
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto sealed = PasswordProtection(store.path()).protect("shared");
            const std::string line = (sealed ? *sealed : std::string("error")) + "\n";
            [[maybe_unused]] auto n = ::write(pipes[1], line.data(), line.size());
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(pipes[1]);
    for (pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;)
        all.append(buffer, size_t(n));
    ::close(pipes[0]);

    PasswordProtection passwords(store.path());
    int lines = 0;
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(passwords.unprotect(all.substr(start, end - start)), "shared");
    EXPECT_EQ(lines, 4);
}

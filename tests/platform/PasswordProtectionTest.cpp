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
    // Constructing the object touches nothing on disk; the key file appears with the first call to
    // protect.
    EXPECT_FALSE(std::filesystem::exists(passwords.keyFile()));

    auto sealed = passwords.protect("s3cret, with comma");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find("s3cret"), std::string::npos);
    EXPECT_EQ(sealed->find_first_of("\r\n,; "), std::string::npos);  // fits any settings line
    EXPECT_EQ(passwords.unprotect(*sealed).value(), "s3cret, with comma");

    // The mode matters beyond privacy: a key with group bits is refused later, so a key made with
    // a wider mode could not be used by its own maker.
    struct stat st {};
    ASSERT_EQ(::stat(passwords.keyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // A fresh nonce every time: the same password never looks the same twice.
    EXPECT_NE(*passwords.protect("s3cret, with comma"), *sealed);
}

TEST(PasswordProtection, OnlyThisMachinesSealedValuesOpen)
{
    test::TempDir store, other;
    PasswordProtection passwords(store.path());
    auto sealedHere = passwords.protect("pw");
    // The temporary object has its own store and so its own key. Its value is well formed, but the
    // key in `store` cannot open it.
    auto sealedElsewhere = PasswordProtection(other.path()).protect("pw");
    ASSERT_TRUE(sealedHere && sealedElsewhere);

    std::string damaged = *sealedHere;
    // One character in the middle is swapped for another Base64 letter: 'A' becomes 'B' and
    // anything else becomes 'A'. The text is sure to differ yet keeps its length and alphabet, so
    // it still passes as sealed and must fail when opened.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';

    // The two flags are separate because isSealedForm judges only the shape of the text and needs
    // no key, while unprotect also needs the right key and undamaged content. A value can
    // therefore look sealed and still not open.
    struct Case {
        std::string stored;
        bool sealedForm;
        bool opens;
    };
    const Case cases[] = {
        {"hunter2", false, false},       // clear, not Base64
        {"QUJDREVGR0g=", false, false},  // Base64, but too short to be sealed
        {*sealedElsewhere, true, false},
        {damaged, true, false},
        {"", false, false},
        {*sealedHere, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordProtection::isSealedForm(c.stored), c.sealedForm) << c.stored;
        EXPECT_EQ(bool(passwords.unprotect(c.stored)), c.opens) << c.stored;
    }
    EXPECT_EQ(*passwords.unprotect(*sealedHere), "pw");
    EXPECT_EQ(*passwords.protect(""), "");
}

// 2026-12-17, issue 13: a key another user could have planted or can read is refused, and a key
// that is there is never replaced by a new one.
TEST(PasswordProtection, RefusesAKeyThatIsNotAPrivateFileOfThisUser)
{
    test::TempDir store;
    PasswordProtection passwords(store.path());
    auto sealed = passwords.protect("pw");
    ASSERT_TRUE(sealed);
    const std::string key = test::TempDir::read(passwords.keyFile());

    // Each bad key is tried both ways: opening an old value and sealing a new one must fail, and
    // the sealing error must name the key file. An ASSERT inside the lambda returns from the
    // lambda only, so the later cases still run.
    auto refused = [&](const char* what) {
        EXPECT_FALSE(passwords.unprotect(*sealed)) << what;
        auto again = passwords.protect("pw");
        ASSERT_FALSE(again) << what;
        EXPECT_NE(again.error().message.find(passwords.keyFile().string()), std::string::npos) << what;
    };
    ::chmod(passwords.keyFile().c_str(), 0640);
    refused("group bits");
    ::chmod(passwords.keyFile().c_str(), 0600);
    // Only root can give a file away. The mode is back at 0600 here, so the owner alone is wrong,
    // and the owner is restored afterwards so that the link case does not fail for this reason.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(passwords.keyFile().c_str(), 65534, 65534), 0);
        refused("another user's file");
        ASSERT_EQ(::chown(passwords.keyFile().c_str(), 0, 0), 0);
    }
    // The link leads to the same good key, with the right mode and owner, so a refusal can only be
    // due to the link itself.
    std::filesystem::rename(passwords.keyFile(), store / "elsewhere.key");
    std::filesystem::create_symlink(store / "elsewhere.key", passwords.keyFile());
    refused("a link");
    // Reading the target shows that protect did not write a new key through the link while it was
    // refusing.
    EXPECT_EQ(test::TempDir::read(store / "elsewhere.key"), key) << "never replaced";
    std::filesystem::remove(passwords.keyFile());
    std::filesystem::rename(store / "elsewhere.key", passwords.keyFile());
    // With the real file back in place the old value opens again, so a refusal loses nothing that
    // was sealed before.
    EXPECT_EQ(*passwords.unprotect(*sealed), "pw");
}

// 2026-12-17, issue 13: a machine store that cannot be made ended the process (an exception from
// the folder creation); it is an error, and a folder made here is private whatever the umask.
TEST(PasswordProtection, AStoreThatCannotBeMadeIsAnErrorAndAMadeOneIsPrivate)
{
    test::TempDir root;
    root.write("blocker", "a file where the store's folder would go");
    // A regular file stands where a parent folder is needed, which stops root as well, unlike
    // folder permissions.
    auto sealed = PasswordProtection(root / "blocker" / "store").protect("pw");
    ASSERT_FALSE(sealed);
    EXPECT_NE(sealed.error().message.find("blocker"), std::string::npos) << sealed.error().message;

    // With a umask of 0 the system takes no bits away, so the modes 0700 and 0600 checked below
    // are the ones the code itself asks for. The umask belongs to the whole process and is put
    // back before an ASSERT can leave the test.
    const mode_t saved = ::umask(0);
    auto made = PasswordProtection(root / "new" / "store").protect("pw");
    ::umask(saved);
    ASSERT_TRUE(made);
    struct stat st {};
    ASSERT_EQ(::stat((root / "new" / "store").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((root / "new" / "store" / "machine.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(PasswordProtection, TwoProgramsStartingAtOnceAgreeOnOneKey)
{
    test::TempDir store;
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    std::vector<pid_t> children;
    // Four processes find the store empty and race to make the key. If one of them sealed with a
    // key that did not end up in the file, its line would not open below.
    for (int i = 0; i < 4; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto sealed = PasswordProtection(store.path()).protect("shared");
            // A newline can separate the values because sealed text contains none. A child that
            // fails sends "error", which does not open and so fails the comparison at the end.
            const std::string line = (sealed ? *sealed : std::string("error")) + "\n";
            [[maybe_unused]] auto n = ::write(pipes[1], line.data(), line.size());
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(pipes[1]);
    // The children are collected before anything is read, which works because four short lines fit
    // in the pipe's buffer. Much longer output would block them in write while the parent waits
    // here.
    for (pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    std::string all;
    char buffer[4096];
    // The loop ends when read returns 0. That needs every write end closed: the parent has closed
    // its own, and the children's went when they exited.
    for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;)
        all.append(buffer, size_t(n));
    ::close(pipes[0]);

    PasswordProtection passwords(store.path());
    int lines = 0;
    // Each step takes the text up to the next newline and moves `start` just past it, so only
    // complete lines are counted.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(passwords.unprotect(all.substr(start, end - start)).valueOr(""), "shared");
    EXPECT_EQ(lines, 4);
}

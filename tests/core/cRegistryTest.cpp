// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/registry/cRegistry.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::core;
using values::Variant;

namespace {

// Runs cRegistry, a registry-like interface, over a RegistryStore that keeps its roots as text
// files. The fixture gives each test two empty folders, one store and one cRegistry; at() points
// that object at a root, key, value name and type, and later calls act on whatever it points at.
// Reads fall back to a default, while writes and deletions return a result carrying an error
// number and message. Several tests go round the object, writing the file by hand, reading its raw
// text or opening a second store, to pin the file format as well as the behaviour.
class RegistryFixture : public ::testing::Test {
protected:
    // Declared before the store, which is built from their paths; the store in turn must exist
    // before reg, which is built on it.
    test::TempDir machine, user;
    RegistryStore store{machine.path(), user.path()};
    cRegistry reg{store};

    // Sets the four parts of the address together, so nothing is left over from an earlier step.
    // The default set with setDefault() is not touched and carries over.
    void at(int32_t root, std::string path, std::string name, int32_t type = cRegistry::REG_SZ)
    {
        reg.setClassKey(root);
        reg.setSectionKey(std::move(path));
        reg.setValueKey(std::move(name));
        reg.setValueType(type);
    }
    std::string machineText() const { return test::TempDir::read(store.fileOf(RegistryStore::Root::Machine)); }
};

using cRegistryTest = RegistryFixture;

}  // namespace

TEST_F(cRegistryTest, AMissingValueReadsTheDefaultAndLeavesTheType)
{
    // The type 7 is an arbitrary marker for this test: it must still be there after a read that
    // finds nothing.
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "DDFPath", 7);
    EXPECT_TRUE(reg.Value().isEmpty());
    reg.setDefault(Variant("fallback"));
    EXPECT_EQ(reg.Value(), Variant("fallback"));
    EXPECT_EQ(reg.ValueType(), 7);
    EXPECT_FALSE(reg.KeyExists());
}

TEST_F(cRegistryTest, NamesAreMatchedWithoutRegardToCaseAndKeepTheirSpelling)
{
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "DDFPath");
    ASSERT_TRUE(reg.setValue(Variant("/srv/data/")));
    // The same key and value in other letters: the read finds the first write, and the second
    // write replaces it instead of adding a twin.
    at(cRegistry::HKEY_LOCAL_MACHINE, "SOFTWARE\\quorvane\\OSTREL\\settings", "ddfpath");
    EXPECT_EQ(reg.Value(), Variant("/srv/data/"));
    ASSERT_TRUE(reg.setValue(Variant("/srv/other/")));

    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "");
    std::vector<std::string> names;
    int32_t count = 0;
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, std::vector<std::string>{"DDFPath"});
    // A value line is the quoted name, the type number and the text. The spelling is that of the
    // first write, although the second used other capitals.
    EXPECT_NE(
        machineText().find("[Software\\Quorvane\\Ostrel\\Settings]\n\"DDFPath\"=1:/srv/other/\n"), std::string::npos);
}

TEST_F(cRegistryTest, ValueTypesAndTheirConversions)
{
    // Puts a known variable into the environment, so the expanded text can be foreseen.
    setenv("OSTREL_REG_TEST", "/opt/x", 1);
    const std::string key = "Software\\Test";
    struct Case {
        int32_t writeType;
        Variant written;
        int32_t storedType;
        Variant read;
    };
    // For text, the content decides the stored type, not the type asked for: a name between two
    // percent signs gives REG_EXPAND_SZ, even if the variable is unset, while a lone "%" or an
    // empty "%%" gives REG_SZ. Expansion happens on reading, and an unset name stays as written. A
    // big-endian number is stored as a plain REG_DWORD.
    const Case cases[] = {
        {cRegistry::REG_SZ, Variant("%OSTREL_REG_TEST%/logs"), cRegistry::REG_EXPAND_SZ, Variant("/opt/x/logs")},
        {cRegistry::REG_SZ, Variant("100% sure"), cRegistry::REG_SZ, Variant("100% sure")},
        {cRegistry::REG_EXPAND_SZ, Variant("%%"), cRegistry::REG_SZ, Variant("%%")},
        {cRegistry::REG_SZ, Variant("%UNSET_FOR_SURE% stays"), cRegistry::REG_EXPAND_SZ,
            Variant("%UNSET_FOR_SURE% stays")},
        {cRegistry::REG_SZ, Variant(int32_t(42)), cRegistry::REG_SZ, Variant("42")},
        {cRegistry::REG_DWORD, Variant(int32_t(-2)), cRegistry::REG_DWORD, Variant(int32_t(-2))},
        {cRegistry::REG_DWORD_BIG_ENDIAN, Variant(int32_t(5)), cRegistry::REG_DWORD, Variant(int32_t(5))},
        {cRegistry::REG_BINARY, Variant(std::string("\x01\x00\xff", 3)), cRegistry::REG_BINARY,
            Variant(std::string("\x01\x00\xff", 3))},
    };
    for (const Case& c : cases) {
        at(cRegistry::HKEY_CURRENT_USER, key, "v", c.writeType);
        ASSERT_TRUE(reg.setValue(c.written)) << c.written.toString();
        // Clears the type just used for writing, so the one checked below can only come from the
        // read. Value() must therefore run before ValueType().
        reg.setValueType(0);
        EXPECT_EQ(reg.Value(), c.read) << c.written.toString();
        EXPECT_EQ(reg.ValueType(), c.storedType) << c.written.toString();
    }

    // A number of another kind writes nothing and is no error.
    at(cRegistry::HKEY_CURRENT_USER, key, "flag", cRegistry::REG_DWORD);
    EXPECT_TRUE(reg.setValue(Variant(true)));
    EXPECT_TRUE(reg.Value().isEmpty());
}

TEST_F(cRegistryTest, ABigEndianNumberStoredByAnotherProgramReadsByItsBytes)
{
    // Written by hand, since setValue() turns a big-endian number into REG_DWORD and could not
    // produce this line.
    machine.write("machine.reg", "[Software\\Other]\n\"be\"=5:x00000005\n\"texts\"=7:a%00b%00\n");
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Other", "be");
    // The first byte is the highest, so 00 00 00 05 is 5; read the other way round it would be
    // 83886080.
    EXPECT_EQ(reg.Value(), Variant(int32_t(5)));
    EXPECT_EQ(reg.ValueType(), cRegistry::REG_DWORD_BIG_ENDIAN);
    reg.setValueKey("texts");
    // A type without a conversion of its own gives back its bytes, with "%00" turned into a NUL.
    // The length of 4 is needed because the literal would otherwise end at the first NUL.
    EXPECT_EQ(reg.Value(), Variant(std::string("a\0b\0", 4)));
}

TEST_F(cRegistryTest, RefusedWritesRaiseTheirNumbersAndWriteNothing)
{
    // Type 0 is not one that setValue() can write, so even an ordinary number is refused.
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "Count", 0);
    auto refused = reg.setValue(Variant(int32_t(3)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, cRegistry::ERR_SET_VALUE);
    // The root appears as a signed 32-bit number: 0x80000002 prints as -2147483646. The whole
    // message is compared, so a change of wording fails here.
    EXPECT_EQ(refused.error().message,
        "Failed to set registry value Key: '-2147483646',Section: "
        "'Software\\Quorvane\\Ostrel\\Settings',Key: 'Count' to value: '3'");
    // A refused write leaves neither the key nor the store file behind.
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_FALSE(std::filesystem::exists(store.fileOf(RegistryStore::Root::Machine)));

    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\X", "raw", cRegistry::REG_BINARY);
    // REG_BINARY wants bytes; a number is not converted and gives the general error number, not
    // the one for an unwritable type.
    auto notBytes = reg.setValue(Variant(int32_t(1)));
    ASSERT_FALSE(notBytes);
    EXPECT_EQ(notBytes.error().code, cRegistry::ERR_REGISTRY);

    at(int32_t(0x80000003u), "Software\\X", "v");  // a root the store does not keep
    EXPECT_EQ(reg.setValue(Variant("x")).error().code, cRegistry::ERR_REGISTRY);
    EXPECT_TRUE(cRegistry::errorSource().ends_with(".cRegistry"));
}

TEST_F(cRegistryTest, KeysAreCreatedWithParentsEnumeratedAndDeletedOnlyWithoutSubkeys)
{
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Form", "");
    ASSERT_TRUE(reg.CreateKey());
    reg.setSectionKey("Software\\Quorvane\\Ostrel\\Settings");
    ASSERT_TRUE(reg.CreateKey());
    reg.setSectionKey("Software\\Quorvane");
    // This key was never created by name; it exists as the parent of the two above.
    EXPECT_TRUE(reg.KeyExists());

    reg.setSectionKey("Software\\Quorvane\\Ostrel");
    std::vector<std::string> names;
    int32_t count = 0;
    // Only the direct subkeys are listed, by their last name part rather than the full path.
    ASSERT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Form", "Settings"}));

    // Form and Settings still hang below this key, so the deletion is refused rather than taking
    // them along.
    auto refused = reg.DeleteKey();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, cRegistry::ERR_REGISTRY);
    EXPECT_EQ(
        refused.error().message, "Failed to delete registry Key: '-2147483646',Section: 'Software\\Quorvane\\Ostrel");
    reg.setSectionKey("Software\\Quorvane\\Ostrel\\Form");
    EXPECT_TRUE(reg.DeleteKey());
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_FALSE(reg.DeleteKey());  // gone

    reg.setSectionKey("Software\\Nowhere");
    reg.setValueKey("v");
    // DeleteValue() tells two failures apart: here the key itself is missing, while below the key
    // exists and only the value is missing.
    EXPECT_EQ(reg.DeleteValue().error().message,
        "Failed to open key '-2147483646',Section: 'Software\\Nowhere' for delete access");
    reg.setSectionKey("Software\\Quorvane\\Ostrel\\Settings");
    EXPECT_EQ(reg.DeleteValue().error().message,
        "Failed to delete registry Key: '-2147483646',Section: "
        "'Software\\Quorvane\\Ostrel\\Settings',Key: 'v");
    reg.setValueType(cRegistry::REG_SZ);
    ASSERT_TRUE(reg.setValue(Variant("x")));
    EXPECT_TRUE(reg.DeleteValue());
}

TEST_F(cRegistryTest, EnumeratesThreeValuesInTheirOrder)
{
    at(cRegistry::HKEY_CURRENT_USER, "Software\\Quorvane\\OstrelViewer", "");
    // The names are not in alphabetical order, so a store that sorted them would fail the
    // comparison below.
    for (const char* name : {"Top", "Left", "Width"}) {
        reg.setValueKey(name);
        ASSERT_TRUE(reg.setValue(Variant("1")));
    }
    std::vector<std::string> names;
    int32_t count = 0;
    reg.EnumerateValues(names, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (std::vector<std::string>{"Top", "Left", "Width"}));
    // The current user's root goes to its own file in the user folder, apart from the machine's.
    EXPECT_TRUE(std::filesystem::exists(user / "user.reg"));

    // Enumerating a missing key is no error; the count must drop from the 3 left by the last call
    // to 0.
    reg.setSectionKey("Software\\Missing");
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);
}

TEST_F(cRegistryTest, AnyNameOrTextSurvivesTheStoreFile)
{
    // Holds the characters with a meaning in the file, such as the quote, the bracket and the
    // percent sign, plus a line break, a control byte and a trailing space that trimming would
    // lose.
    const std::string odd = "a\"b]c%d\r\ne\x01 f ";
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\" + odd, odd);
    ASSERT_TRUE(reg.setValue(Variant(odd)));
    EXPECT_EQ(reg.Value(), Variant(odd));
    EXPECT_EQ(reg.ValueType(), cRegistry::REG_SZ);
    // One line per value: nothing in a name or text can start a line of its own.
    const std::string text = machineText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;  // heading, two keys, the value
}

// 2026-12-17, issue 13: a text starting with "x" was read as hex digits: "xavier@..." was dropped
// as a bad line and "x41" came back as "A".
TEST_F(cRegistryTest, TextsStartingWithXStayTexts)
{
    for (const char* text : {"xavier@example.org", "x41", "x", "xx"}) {
        SCOPED_TRACE(text);
        at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Mail", "From");
        ASSERT_TRUE(reg.setValue(Variant(std::string(text))));
        // A second store over the same folders has to get the text from the file, so the check
        // covers writing and parsing together.
        RegistryStore again{machine.path(), user.path()};
        cRegistry other{again};
        other.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
        other.setSectionKey("Software\\Mail");
        other.setValueKey("From");
        EXPECT_EQ(other.Value(), Variant(std::string(text)));
    }
    int bad = 0;
    // The type number decides how the data is read: under type 1 "x41" stays three characters,
    // under type 3 it is the single byte "A". Type 4 keeps its four raw bytes in the tree.
    const RegistryTree tree = RegistryTree::parse("[K]\n\"a\"=1:x41\n\"b\"=3:x41\n\"c\"=4:x0a000000\n", &bad);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(tree.findValue("K", "a")->data, "x41");
    EXPECT_EQ(tree.findValue("K", "b")->data, "A");
    EXPECT_EQ(tree.findValue("K", "c")->data, std::string("\x0a\0\0\0", 4));
}

// 2026-12-17, issue 13: with umask 000 the store came out world-writable.
TEST_F(cRegistryTest, TheStoreHasItsOwnModesWhateverTheUmask)
{
    // Folders below a new root do not exist yet, so the store has to make them itself and their
    // modes can be checked.
    test::TempDir root;
    RegistryStore fresh{root / "machine", root / "user"};
    // The umask belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test early and pass the zero mask on to later tests.
    const mode_t saved = ::umask(0);
    auto done = fresh.update(RegistryStore::Root::Machine, [](RegistryTree& t) -> values::Result<void> {
        t.setValue("K", RegistryValue{"v", 1, "x"});
        return {};
    });
    ::umask(saved);
    ASSERT_TRUE(done);
    struct stat st {};
    ASSERT_EQ(::stat((root / "machine").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions, set-id and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(fresh.fileOf(RegistryStore::Root::Machine).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(cRegistryTest, ACorruptStoreReadsAsDefaultsAndIsKeptBesideTheNextWrite)
{
    // The explicit length carries the string past its NUL byte, where a plain literal would stop.
    const std::string garbage = std::string("\x7f\x45\x4c\x46\x00\x01 binary junk\n[unclosed\n\"x\"=zz:1\n", 37);
    machine.write("machine.reg", garbage);
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "ServiceRunning");
    reg.setDefault(Variant("False"));
    // Unreadable content counts as an absent value, so the caller sees the default and no error.
    EXPECT_EQ(reg.Value(), Variant("False"));

    ASSERT_TRUE(reg.setValue(Variant("True")));
    EXPECT_EQ(reg.Value(), Variant("True"));
    // The write that starts a new store first sets the old content aside, byte for byte.
    EXPECT_EQ(test::TempDir::read(machine / "machine.reg.corrupt"), garbage);
}

TEST_F(cRegistryTest, TwoProcessesWritingAtOnceKeepEveryValue)
{
    constexpr int WRITES = 60;
    std::vector<pid_t> children;
    // Both children write to the same key in the same file but under different names, A0 to A59
    // and B0 to B59. If one saved over the other's change, a name would be missing at the end.
    for (const char* who : {"A", "B"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child opens its own store, as a separate program would. It leaves through
            // _exit(), so the destructors of the copied fixture do not run and remove the folders
            // while the others still use them.
            RegistryStore childStore(machine.path(), user.path());
            cRegistry childReg(childStore);
            childReg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
            childReg.setSectionKey("Software\\Quorvane\\Ostrel\\Settings");
            childReg.setValueType(cRegistry::REG_SZ);
            bool ok = true;
            for (int i = 0; i < WRITES; ++i) {
                childReg.setValueKey(std::string(who) + std::to_string(i));
                // After a first failure no more writes are tried, and the exit status reports it
                // to the parent.
                ok = ok && childReg.setValue(Variant(std::string(who) + " value " + std::to_string(i)));
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Both children must have ended before the values are read. The exit status means something
    // only if the child ended normally, so WIFEXITED is asked first.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    at(cRegistry::HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Ostrel\\Settings", "");
    for (const char* who : {"A", "B"}) {
        for (int i = 0; i < WRITES; ++i) {
            reg.setValueKey(std::string(who) + std::to_string(i));
            EXPECT_EQ(reg.Value(), Variant(std::string(who) + " value " + std::to_string(i)));
        }
    }
}

TEST_F(cRegistryTest, FileTypeAssociations)
{
    at(cRegistry::HKEY_CLASSES_ROOT, "", "");
    // Items come in threes of verb, title and command, so four cannot be split. The class does not
    // exist yet either, which shows that the number of items is checked first.
    auto badItems = reg.CreateAdditionalEXEAssociations("Ostrel.Chart", {"a", "b", "c", "d"});
    ASSERT_FALSE(badItems);
    EXPECT_EQ(badItems.error().code, cRegistry::ERR_ASSOCIATION_ITEMS);
    EXPECT_FALSE(std::filesystem::exists(store.fileOf(RegistryStore::Root::Classes)));
    // With a proper set of three the next rule applies: the class must have been registered before
    // verbs can be added to it.
    EXPECT_EQ(reg.CreateAdditionalEXEAssociations("Ostrel.Chart", {"v", "t", "c"}).error().code,
        cRegistry::ERR_ASSOCIATION_CLASS);

    ASSERT_TRUE(reg.CreateEXEAssociation(
        " /opt/ostrel/OTView ", "Ostrel.Chart", "Ostrel chart", "chr", "", true, "", false, "", false, "", 0));
    ASSERT_TRUE(reg.CreateAdditionalEXEAssociations("Ostrel.Chart", {"mail", "&Mail", "/opt/ostrel/OTView /m"}));
    // These are the unnamed values of the keys. The blanks around the program path are trimmed and
    // the path is quoted, "chr" gains its dot, and the extra verb's command is stored just as
    // given.
    const std::pair<std::string, std::string> expected[] = {
        {".chr", "Ostrel.Chart"},
        {"Ostrel.Chart", "Ostrel chart"},
        {"Ostrel.Chart\\shell\\open", "&Open"},
        {"Ostrel.Chart\\shell\\open\\command", "\"/opt/ostrel/OTView\" \"%1\""},
        {"Ostrel.Chart\\shell\\print\\command", "\"/opt/ostrel/OTView\" /p \"%1\""},
        {"Ostrel.Chart\\DefaultIcon", "\"/opt/ostrel/OTView\",0"},
        {"Ostrel.Chart\\shell\\mail\\command", "/opt/ostrel/OTView /m"},
    };
    for (const auto& [key, text] : expected) {
        at(cRegistry::HKEY_CLASSES_ROOT, key, "");
        EXPECT_EQ(reg.Value(), Variant(text)) << key;
    }
    // The verb "new" was not asked for, so not even an empty key may be left for it.
    at(cRegistry::HKEY_CLASSES_ROOT, "Ostrel.Chart\\shell\\new", "");
    EXPECT_FALSE(reg.KeyExists());
}

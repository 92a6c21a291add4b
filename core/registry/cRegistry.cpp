// SPDX-License-Identifier: GPL-3.0-or-later
// The registry cursor; see cRegistry.h.
#include "cRegistry.h"

#include "values/FixedText.h"

#include <cerrno>
#include <cstdlib>

namespace ostrel::core {
namespace {

using values::Error;
using values::Result;
using values::Variant;

// Reads and changes keys and values through a cursor made of root, key path, value name and value
// type. rootOf first turns the root number into a store root; a read then loads a tree and asks
// it, while a change hands m_store.update a lambda that edits the tree. Value leaves the type it
// found in m_valueType, and setValue picks the stored form from that same field, so a type set
// before a read may be replaced by the time of the write. The association methods write through
// writeDefault, which borrows the cursor and puts it back.
std::string fourBytes(uint32_t n)
{
    std::string bytes(4, '\0');
    // Lowest byte first: 0x01020304 becomes 04 03 02 01, the order fromBytes reads back.
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = char((n >> (8 * i)) & 0xFF);
    return bytes;
}

uint32_t fromBytes(std::string_view bytes)
{
    uint32_t n = 0;
    // Data shorter than four bytes counts the missing high bytes as zero; bytes past the fourth
    // are ignored. The cast to unsigned char keeps a byte such as 0x80 from being sign-extended
    // over the higher ones.
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        n |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return n;
}

// A text holding "%" and, two or more characters later, another "%" is stored expandable.
int32_t textTypeFor(std::string_view text)
{
    const size_t first = text.find('%');
    // "%A%" is expandable but "%%" is not, as the search resumes two characters on. Only positions
    // count: "50% of 80%" has signs at 2 and 9 and is expandable too.
    return first != std::string_view::npos && text.find('%', first + 2) != std::string_view::npos
        ? cRegistry::REG_EXPAND_SZ
        : cRegistry::REG_SZ;
}

}  // namespace

std::string cRegistry::errorSource() { return std::string(program_invocation_short_name) + ".cRegistry"; }

// Leaves root unset when it returns false, so callers must test the result before using it. A new
// cursor has class key 0, which is no root.
bool cRegistry::rootOf(int32_t classKey, RegistryStore::Root& root) const
{
    switch (classKey) {
    case HKEY_CLASSES_ROOT:
        root = RegistryStore::Root::Classes;
        return true;
    case HKEY_CURRENT_USER:
        root = RegistryStore::Root::User;
        return true;
    case HKEY_LOCAL_MACHINE:
        root = RegistryStore::Root::Machine;
        return true;
    default:
        return false;
    }
}

bool cRegistry::KeyExists() const
{
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return false;
    auto tree = m_store.load(root);
    // A tree that fails to load gives the same answer as a missing key.
    return tree && tree->keyExists(m_sectionKey);
}

Result<void> cRegistry::CreateKey()
{
    const Error failed{ERR_REGISTRY, "Failed to create registry Key: '" + m_sectionKey};
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return failed;
    auto done = m_store.update(root, [&](RegistryTree& tree) -> Result<void> {
        tree.createKey(m_sectionKey);
        return {};
    });
    // Whatever error the update reports, the caller gets this class's own number and text.
    return done ? done : Result<void>(failed);
}

Result<void> cRegistry::DeleteKey()
{
    // rootText is the signed decimal form of the class key, so HKEY_LOCAL_MACHINE appears as
    // -2147483646.
    const Error failed{ERR_REGISTRY, "Failed to delete registry Key: '" + rootText() + "',Section: '" + m_sectionKey};
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return failed;
    auto done = m_store.update(root, [&](RegistryTree& tree) -> Result<void> {
        if (!tree.deleteKey(m_sectionKey))
            return failed;
        return {};
    });
    return done ? done : Result<void>(failed);
}

Result<void> cRegistry::DeleteValue()
{
    const Error noKey{
        ERR_REGISTRY, "Failed to open key '" + rootText() + "',Section: '" + m_sectionKey + "' for delete access"};
    const Error failed{ERR_REGISTRY,
        "Failed to delete registry Key: '" + rootText() + "',Section: '" + m_sectionKey + "',Key: '" + m_valueKey};
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return noKey;
    // Carries the cause out of the lambda, since the final return uses reason and not the error in
    // done. It stays "failed" if the update itself fails, and becomes noKey when the key is
    // missing.
    Error reason = failed;
    auto done = m_store.update(root, [&](RegistryTree& tree) -> Result<void> {
        if (!tree.keyExists(m_sectionKey))
            return reason = noKey;
        if (!tree.deleteValue(m_sectionKey, m_valueKey))
            return failed;
        return {};
    });
    return done ? done : Result<void>(reason);
}

Variant cRegistry::Value()
{
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return m_default;
    auto tree = m_store.load(root);
    // A failed load and a missing value both end as a null pointer, and so as Default with
    // m_valueType unchanged.
    const RegistryValue* value = tree ? tree->findValue(m_sectionKey, m_valueKey) : nullptr;
    if (!value)
        return m_default;
    // The next setValue follows this type. After a REG_MULTI_SZ value was read, for example, it
    // returns ERR_SET_VALUE until setValueType is called.
    m_valueType = int32_t(value->type);
    switch (value->type) {
    case REG_SZ:
    case REG_MULTI_SZ:
        return Variant(value->data);
    case REG_EXPAND_SZ:
        return Variant(ExpandEnvironmentText(value->data));
    case REG_DWORD:
        // The bits are kept and read as signed: stored FF FF FF FF comes back as -1.
        return Variant(int32_t(fromBytes(value->data)));
    case REG_DWORD_BIG_ENDIAN:
        // Type 5 has its highest byte first: 00 00 00 05 is read as 0x05000000 and reversed to 5.
        return Variant(int32_t(ReverseDWordBytes(fromBytes(value->data))));
    default:
        return Variant(value->data);
    }
}

Result<void> cRegistry::setValue(const Variant& value)
{
    const std::string text = value.toString();
    const Error createFailed{ERR_REGISTRY,
        "Failed to set registry value Key: '" + rootText() + "',Section: '" + m_sectionKey + "',Key: '" + m_valueKey +
            "' to value: '" + text + "'"};
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return createFailed;

    // Stays empty when the value's kind does not suit a number type; the update below then only
    // creates the key and still reports success.
    std::optional<RegistryValue> stored;
    switch (m_valueType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // The text decides between the two types, not m_valueType: "%HOME%/x" is stored as
        // REG_EXPAND_SZ even when REG_SZ was asked for, and "abc" the other way round.
        stored = RegistryValue{m_valueKey, uint32_t(textTypeFor(text)), text};
        break;
    case REG_BINARY:
        if (value.type() != Variant::Type::String)
            return Error{ERR_REGISTRY, "Application-defined or object-defined error"};
        stored = RegistryValue{m_valueKey, REG_BINARY, text};
        break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        // Written as a plain type-4 number, also for type 5; other kinds write nothing.
        if (value.type() == Variant::Type::Integer || value.type() == Variant::Type::Long)
            stored = RegistryValue{m_valueKey, REG_DWORD, fourBytes(uint32_t(*value.toLong()))};
        break;
    // Reached for a cursor whose type was never set (0) and for REG_MULTI_SZ. It returns before
    // the update, so not even the key is created.
    default:
        return Error{ERR_SET_VALUE, createFailed.message};
    }
    auto done = m_store.update(root, [&](RegistryTree& tree) -> Result<void> {
        if (stored)
            tree.setValue(m_sectionKey, *stored);
        else
            tree.createKey(m_sectionKey);
        return {};
    });
    return done ? done : Result<void>(createFailed);
}

bool cRegistry::EnumerateValues(std::vector<std::string>& names, int32_t& count) const
{
    // Cleared before the root is checked, so that an early return never leaves names from an
    // earlier call.
    names.clear();
    count = 0;
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return true;
    auto tree = m_store.load(root);
    if (tree) {
        if (auto found = tree->valueNames(m_sectionKey))
            names = std::move(*found);
    }
    count = int32_t(names.size());
    return true;
}

Result<void> cRegistry::EnumerateSections(std::vector<std::string>& names, int32_t& count) const
{
    names.clear();
    count = 0;
    RegistryStore::Root root;
    if (!rootOf(m_classKey, root))
        return {};
    auto tree = m_store.load(root);
    // Unlike EnumerateValues, this passes on a load failure, with the store's message under this
    // class's number. An unknown root or a missing key still succeeds with an empty list.
    if (!tree)
        return Error{ERR_ENUMERATE_SECTIONS, tree.error().message};
    if (auto found = tree->subkeyNames(m_sectionKey))
        names = std::move(*found);
    count = int32_t(names.size());
    return {};
}

Result<void> cRegistry::writeDefault(int32_t classKey, const std::string& path, const std::string& text)
{
    const int32_t savedKey = m_classKey, savedType = m_valueType;
    // The strings are moved out, so path and text must not refer to m_sectionKey or m_valueKey.
    std::string savedPath = std::move(m_sectionKey), savedName = std::move(m_valueKey);
    m_classKey = classKey;
    m_sectionKey = path;
    m_valueKey.clear();
    m_valueType = REG_SZ;
    // The result is held until the cursor is restored, so a failed write restores it too. The
    // error text names the borrowed root and path, because setValue builds it before the restore.
    auto done = setValue(Variant(text));
    m_classKey = savedKey;
    m_valueType = savedType;
    m_sectionKey = std::move(savedPath);
    m_valueKey = std::move(savedName);
    return done;
}

Result<void> cRegistry::CreateEXEAssociation(std::string_view programPath, std::string_view className,
    std::string_view classDescription, std::string_view extension, std::string_view openText, bool withPrint,
    std::string_view printText, bool withNew, std::string_view newText, bool withInstall, std::string_view installText,
    int32_t iconIndex)
{
    std::string path(values::trim(programPath));
    // C:\a.exe gains both quotes, and a path already quoted stays as it is. An empty path becomes
    // a lone quote here; the size test below then adds the second one, as that single character
    // would otherwise pass for the closing quote.
    if (path.empty() || path.front() != '"')
        path.insert(0, "\"");
    if (path.size() < 2 || path.back() != '"')
        path += '"';
    const std::string cls(className);
    auto orDefault = [](std::string_view text, std::string fallback) {
        return text.empty() ? fallback : std::string(text);
    };
    struct Entry {
        bool wanted;
        std::string key;
        std::string text;
    };
    // The extension is passed without its dot: "log" gives the key ".log" and the default text
    // "&Install log". A command with an unquoted-percent-free path holds one "%", from "%1", so
    // setValue stores it as REG_SZ.
    const Entry entries[] = {
        {true, "." + std::string(extension), cls},
        {true, cls, std::string(classDescription)},
        {true, cls + "\\shell\\open", orDefault(openText, "&Open")},
        {true, cls + "\\shell\\open\\command", path + " \"%1\""},
        {withPrint, cls + "\\shell\\print", orDefault(printText, "&Print")},
        {withPrint, cls + "\\shell\\print\\command", path + " /p \"%1\""},
        {withInstall, cls + "\\shell\\add", orDefault(installText, "&Install " + std::string(extension))},
        {withInstall, cls + "\\shell\\add\\command", path + " /a \"%1\""},
        {withNew, cls + "\\shell\\new", orDefault(newText, "&New")},
        {withNew, cls + "\\shell\\new\\command", path + " /n \"%1\""},
        {iconIndex >= 0, cls + "\\DefaultIcon", path + "," + std::to_string(iconIndex)},
    };
    for (const Entry& e : entries) {
        if (!e.wanted)
            continue;
        // Stops at the first failure; entries already written stay.
        if (auto done = writeDefault(HKEY_CLASSES_ROOT, e.key, e.text); !done)
            return done;
    }
    return {};
}

Result<void> cRegistry::CreateAdditionalEXEAssociations(
    std::string_view className, const std::vector<std::string>& items)
{
    if (items.empty() || items.size() % 3 != 0)
        return Error{ERR_ASSOCIATION_ITEMS,
            "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command"};
    RegistryStore::Root root;
    // An unknown root is turned into a failed result, so that it, a failed load and a missing
    // class share one error. The class is looked up under the cursor's own root, so m_classKey
    // must be HKEY_CLASSES_ROOT to extend what CreateEXEAssociation wrote.
    auto tree = rootOf(m_classKey, root) ? m_store.load(root) : Result<RegistryTree>(Error{});
    if (!tree || !tree->keyExists(className))
        return Error{ERR_ASSOCIATION_CLASS, "Error - attempt to create additional associations before class defined."};
    for (size_t i = 0; i < items.size(); i += 3) {
        const std::string verbKey = std::string(className) + "\\shell\\" + items[i];
        if (auto done = writeDefault(m_classKey, verbKey, items[i + 1]); !done)
            return done;
        if (auto done = writeDefault(m_classKey, verbKey + "\\command", items[i + 2]); !done)
            return done;
    }
    return {};
}

std::string cRegistry::ExpandEnvironmentText(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('%', i);
        if (open == std::string_view::npos)
            break;
        // In "100% of %HOME%" the first pair is "% of %". No such variable exists, so "100% of "
        // is copied and the search resumes at the second "%", which then opens %HOME%.
        const size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos)
            break;
        out += text.substr(i, open - i);
        const std::string name(text.substr(open + 1, close - open - 1));
        // "%%" has no name and is treated as unknown. A variable set to an empty text is not null,
        // so its reference vanishes.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            // Skips past the reference in the source text, so "%" signs inside an inserted value
            // are not expanded again.
            i = close + 1;
        } else {
            // An unknown reference stays as written; its closing "%" may open the next one.
            out += text.substr(open, close - open);
            i = close;
        }
    }
    out += text.substr(i);
    return out;
}

uint32_t cRegistry::ReverseDWordBytes(uint32_t value)
{
    // Swaps the outer and the inner bytes: 0x01020304 becomes 0x04030201. Applying it twice gives
    // the first value back.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

}  // namespace ostrel::core

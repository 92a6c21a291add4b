// SPDX-License-Identifier: GPL-3.0-or-later
// cRegistry: the one class every program of the system reads and writes registry values
// through, over the system's own store (RegistryStore.h). Used like a cursor: set the root, the
// key path, the value name and the value type, then read or write Value or call a key operation.
// It holds nothing open between calls: every operation reads (and a change rewrites) the store.
#pragma once

#include "RegistryStore.h"

#include "values/Result.h"
#include "values/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

/**
 * A registry cursor over the shared store. Errors come back as values with the system's numbers
 * and texts (the source of every error is errorSource()). Owned by its caller; not shared
 * between threads.
 */
class cRegistry {
public:
    // Roots, as the system numbers them.
    static constexpr int32_t HKEY_CLASSES_ROOT = int32_t(0x80000000u);
    static constexpr int32_t HKEY_CURRENT_USER = int32_t(0x80000001u);
    static constexpr int32_t HKEY_LOCAL_MACHINE = int32_t(0x80000002u);

    // Value types.
    static constexpr int32_t REG_SZ = 1;
    static constexpr int32_t REG_EXPAND_SZ = 2;
    static constexpr int32_t REG_BINARY = 3;
    static constexpr int32_t REG_DWORD = 4;
    static constexpr int32_t REG_DWORD_BIG_ENDIAN = 5;
    static constexpr int32_t REG_MULTI_SZ = 7;

    // Error numbers.
    static constexpr int ERR_REGISTRY = 26001;
    static constexpr int ERR_SET_VALUE = int(0x800469A9u);
    static constexpr int ERR_ENUMERATE_SECTIONS = int(0x800469AAu);
    static constexpr int ERR_ASSOCIATION_ITEMS = int(0x800469ACu);
    static constexpr int ERR_ASSOCIATION_CLASS = int(0x800469ADu);

    explicit cRegistry(RegistryStore& store) : m_store(store) {}

    /// The source text of the class's errors: the program's name followed by ".cRegistry".
    static std::string errorSource();

    int32_t ClassKey() const { return m_classKey; }
    void setClassKey(int32_t root) { m_classKey = root; }
    const std::string& SectionKey() const { return m_sectionKey; }
    void setSectionKey(std::string path) { m_sectionKey = std::move(path); }
    const std::string& ValueKey() const { return m_valueKey; }
    void setValueKey(std::string name) { m_valueKey = std::move(name); }
    const values::Variant& Default() const { return m_default; }
    void setDefault(values::Variant value) { m_default = std::move(value); }
    int32_t ValueType() const { return m_valueType; }
    void setValueType(int32_t type) { m_valueType = type; }

    bool KeyExists() const;
    /// Creates the key path with any missing parents.
    values::Result<void> CreateKey();
    /// Deletes the key; refused while it has subkeys or when it does not exist.
    values::Result<void> DeleteKey();
    values::Result<void> DeleteValue();

    /// Reads the named value: Default when it cannot be read; otherwise ValueType becomes the type
    /// found. Texts come back as texts (type 2 with its %name% references expanded), types 4 and
    /// 5 as Long, any other type as a String holding the raw bytes.
    values::Variant Value();
    /// Writes the named value as ValueType says; the key is created when missing. Type 3 takes
    /// the bytes of a String value.
    values::Result<void> setValue(const values::Variant& value);

    /// The names of the key's values; an unopenable key gives an empty list. Always true.
    bool EnumerateValues(std::vector<std::string>& names, int32_t& count) const;
    /// The names of the key's subkeys; an error only when the store cannot be read.
    values::Result<void> EnumerateSections(std::vector<std::string>& names, int32_t& count) const;

    /// Registers a file type for a program under the classes root.
    values::Result<void> CreateEXEAssociation(std::string_view programPath, std::string_view className,
        std::string_view classDescription, std::string_view extension, std::string_view openText, bool withPrint,
        std::string_view printText, bool withNew, std::string_view newText, bool withInstall,
        std::string_view installText, int32_t iconIndex);
    /// Adds shell verbs to a registered type: items in threes (verb, menu text, command).
    values::Result<void> CreateAdditionalEXEAssociations(
        std::string_view className, const std::vector<std::string>& items);

    /// Every %name% reference replaced by the environment variable's value; unknown ones stay.
    static std::string ExpandEnvironmentText(std::string_view text);
    static uint32_t ReverseDWordBytes(uint32_t value);

private:
    bool rootOf(int32_t classKey, RegistryStore::Root& root) const;
    std::string rootText() const { return std::to_string(m_classKey); }
    values::Result<void> writeDefault(int32_t classKey, const std::string& path, const std::string& text);

    RegistryStore& m_store;
    int32_t m_classKey = 0;
    std::string m_sectionKey;
    std::string m_valueKey;
    values::Variant m_default;
    int32_t m_valueType = 0;
};

}  // namespace ostrel::core

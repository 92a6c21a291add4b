// SPDX-License-Identifier: GPL-3.0-or-later
// RegistryTree: the keys and typed values of one registry root, in memory, and the text form the
// registry store keeps them in. Key paths and value names are matched without regard to case and
// keep the spelling they were created with. No I/O here (RegistryStore.h does that).
//
// Text form, one line each, LF ends (CR LF is read too):
//   ; comment                      ignored
//   [Software\Quorvane\Ostrel]     a key; "[]" is the root itself
//   "DDFPath"=1:/srv/ostrel/Data/  a value: name, registry type, data
// Data of types 1, 2 and 7 is always the text (also one that starts with "x"); type 4 is the
// number in decimal when it has four bytes; any other data is "x" and hex digits. "%", control characters, and the
// closing character of the field ("]" in a key, '"' in a name) are written "%HH", so every line reads back exactly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

struct RegistryValue {
    std::string name;   // as created; "" is the key's default value
    uint32_t type = 0;  // registry type: 1 text, 2 expandable text, 3 bytes, 4 number, 5 big-endian number, 7 texts
    std::string data;   // raw bytes: a text without its terminating zero, a number as 4 bytes

    bool operator==(const RegistryValue&) const = default;
};

class RegistryTree {
public:
    RegistryTree();

    /// The key path in its canonical spelling: "\"-separated, empty parts dropped.
    static std::string normalisePath(std::string_view path);

    bool keyExists(std::string_view path) const;
    /// Creates the key and every missing parent; existing keys keep their spelling.
    void createKey(std::string_view path);
    /// True when the key was there and had no subkeys; then it and its values are gone.
    bool deleteKey(std::string_view path);
    bool hasSubkeys(std::string_view path) const;

    const RegistryValue* findValue(std::string_view path, std::string_view name) const;
    /// Sets a value (creating the key); a value of the same name keeps its place and spelling.
    void setValue(std::string_view path, RegistryValue value);
    /// True when the value was there.
    bool deleteValue(std::string_view path, std::string_view name);

    /// Names of the key's values in creation order; nullopt when the key does not exist.
    std::optional<std::vector<std::string>> valueNames(std::string_view path) const;
    /// Names of the key's direct subkeys, sorted without regard to case; nullopt when it does not exist.
    std::optional<std::vector<std::string>> subkeyNames(std::string_view path) const;

    std::string serialize(std::string_view heading) const;
    /// Reads the text form; lines that do not parse are skipped and counted in `badLines`.
    static RegistryTree parse(std::string_view text, int* badLines = nullptr);

    bool operator==(const RegistryTree&) const = default;

private:
    struct Key {
        std::string path;  // as created
        std::vector<RegistryValue> values;
        bool operator==(const Key&) const = default;
    };
    static std::string fold(std::string_view text);
    Key* find(std::string_view path);
    const Key* find(std::string_view path) const;

    std::map<std::string, Key> m_keys;  // by folded canonical path; the root "" always exists
};

}  // namespace ostrel::core

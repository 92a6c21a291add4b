// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and values of one registry root and their text form; see RegistryTree.h.
#include "RegistryTree.h"

#include "values/FixedText.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::core {
namespace {

// Holds a registry root as a flat map from upper-cased full path to key, so parent and child are
// related only by path prefix. Look-ups normalise and fold the path first, which makes "\a\\b\"
// and "A\B" the same key. Writing picks the data form from the value's type, and parsing picks the
// reader by the same type. Parsed lines go through createKey and setValue, so a file follows the
// same merging rules as direct calls.
constexpr uint32_t TYPE_TEXT = 1;
constexpr uint32_t TYPE_EXPAND_TEXT = 2;
constexpr uint32_t TYPE_NUMBER = 4;
constexpr uint32_t TYPE_TEXTS = 7;

// dataText and parseData both ask this first; if they disagreed on a type, its data would not read
// back.
bool isTextType(uint32_t type) { return type == TYPE_TEXT || type == TYPE_EXPAND_TEXT || type == TYPE_TEXTS; }

std::string escape(std::string_view text, char closing)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, because a negative char would pass the test for control characters and print
        // more than two hex digits.
        const auto u = static_cast<unsigned char>(c);
        // "%" is escaped as well, so "50%" becomes "50%25" and cannot be mistaken for a code. A
        // closing of 0 turns the last test off, as for data, which runs to the end of the line.
        if (u < 0x20 || u == 0x7F || c == '%' || (closing && c == closing)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A missing digit counts as -1, so a cut-off "%4" at the end is rejected like a wrong
        // digit.
        const int hi = i + 1 < text.size() ? values::hexDigitValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? values::hexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return out;
}

// The leading "x" is written even for empty data, which keeps hex apart from a decimal number.
std::string toHex(std::string_view bytes)
{
    std::string out = "x";
    for (char c : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

// Expects the digits without the "x", which parseData has removed; no digits at all give empty
// data.
std::optional<std::string> fromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = values::hexDigitValue(text[i]), lo = values::hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

std::string dataText(const RegistryValue& value)
{
    if (isTextType(value.type))
        return escape(value.data, 0);
    if (value.type == TYPE_NUMBER && value.data.size() == 4) {
        // The lowest byte is stored first, so the loop starts at the last one: bytes 10 27 00 00
        // (hex) build up 0, 0, 39 and then 39 * 256 + 16 = 10000.
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = n << 8 | static_cast<unsigned char>(value.data[size_t(i)]);
        return std::to_string(n);
    }
    return toHex(value.data);
}

// The type says how the data is written, so no text is ever taken for hex digits.
std::optional<std::string> parseData(uint32_t type, std::string_view text)
{
    if (isTextType(type))
        return unescape(text);
    if (!text.empty() && text.front() == 'x')
        return fromHex(text.substr(1));
    // Ten digits are enough for 4294967295 and keep stoull from overflowing; the check below then
    // rejects 4294967296 and above.
    if (type != TYPE_NUMBER || text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long long n = std::stoull(std::string(text));
    if (n > 0xFFFFFFFFull)
        return std::nullopt;
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = char((n >> (8 * i)) & 0xFF);
    return bytes;
}

// '"name"=type:data' -> value; nullopt when the line is not one.
std::optional<RegistryValue> parseValueLine(std::string_view line)
{
    if (line.size() < 2 || line.front() != '"')
        return std::nullopt;
    // The first quote after the opening one ends the name, since a quote inside a name is written
    // as "%22".
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '=')
        return std::nullopt;
    auto name = unescape(line.substr(1, close - 1));
    std::string_view rest = line.substr(close + 2);
    // Only the first colon separates type from data, so 1:a:b is type 1 with the data "a:b".
    const size_t colon = rest.find(':');
    if (!name || colon == 0 || colon == std::string_view::npos || colon > 10)
        return std::nullopt;
    uint32_t type = 0;
    for (char c : rest.substr(0, colon)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        type = type * 10 + uint32_t(c - '0');
    }
    auto data = parseData(type, rest.substr(colon + 1));
    if (!data)
        return std::nullopt;
    return RegistryValue{std::move(*name), type, std::move(*data)};
}

}  // namespace

// The root entry is made here because createKey never adds it: an empty path gives its loop
// nothing to do. setValue and the listing of top-level keys rely on it.
RegistryTree::RegistryTree() { m_keys.emplace("", Key{}); }

std::string RegistryTree::normalisePath(std::string_view path)
{
    std::string out;
    size_t start = 0;
    // Runs up to and including the end position, so the last part is taken without a "\" after it.
    // Empty parts have end equal to start and add nothing.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            if (!out.empty())
                out += '\\';
            out += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return out;
}

std::string RegistryTree::fold(std::string_view text) { return values::toUpper(text); }

// Map entries do not move, so the pointer stays good while other keys are added and ends when this
// key is deleted.
RegistryTree::Key* RegistryTree::find(std::string_view path)
{
    auto it = m_keys.find(fold(normalisePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

const RegistryTree::Key* RegistryTree::find(std::string_view path) const
{
    auto it = m_keys.find(fold(normalisePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool RegistryTree::keyExists(std::string_view path) const { return find(path) != nullptr; }

void RegistryTree::createKey(std::string_view path)
{
    const std::string canonical = normalisePath(path);
    std::string parentSpelling;
    size_t start = 0;
    while (start < canonical.size()) {
        size_t end = canonical.find('\\', start);
        if (end == std::string::npos)
            end = canonical.size();
        const std::string partial = canonical.substr(0, end);
        // An existing key is left as it is. With "Software" present, creating "SOFTWARE\App" adds
        // only "Software\App", because the stored parent spelling is carried on.
        auto [it, added] = m_keys.try_emplace(fold(partial));
        if (added)
            it->second.path = parentSpelling.empty() ? canonical.substr(start, end - start)
                                                     : parentSpelling + "\\" + canonical.substr(start, end - start);
        parentSpelling = it->second.path;
        start = end + 1;
    }
}

bool RegistryTree::hasSubkeys(std::string_view path) const
{
    // The character after the prefix must be "\", so "AB" is not taken for a subkey of "A". For
    // the root the prefix is empty and any other key counts.
    const std::string prefix = fold(normalisePath(path));
    for (const auto& [folded, key] : m_keys)
        if (!folded.empty() &&
            (prefix.empty() ||
                (folded.size() > prefix.size() + 1 && folded.compare(0, prefix.size(), prefix) == 0 &&
                    folded[prefix.size()] == '\\')))
            return true;
    return false;
}

bool RegistryTree::deleteKey(std::string_view path)
{
    const std::string folded = fold(normalisePath(path));
    // The root stays because other methods need it, and a key with subkeys stays so that none
    // loses its parent.
    if (folded.empty() || !m_keys.count(folded) || hasSubkeys(path))
        return false;
    m_keys.erase(folded);
    return true;
}

// The pointer leads into the key's value list, so adding or deleting values there can make it
// invalid.
const RegistryValue* RegistryTree::findValue(std::string_view path, std::string_view name) const
{
    const Key* key = find(path);
    if (!key)
        return nullptr;
    for (const RegistryValue& v : key->values)
        if (values::equalsNoCase(v.name, name))
            return &v;
    return nullptr;
}

void RegistryTree::setValue(std::string_view path, RegistryValue value)
{
    createKey(path);
    // Cannot be null: createKey has just made the key, or the path is the root.
    Key& key = *find(path);
    for (RegistryValue& v : key.values) {
        if (values::equalsNoCase(v.name, value.name)) {
            v.type = value.type;
            v.data = std::move(value.data);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

bool RegistryTree::deleteValue(std::string_view path, std::string_view name)
{
    Key* key = find(path);
    if (!key)
        return false;
    auto it = std::find_if(key->values.begin(), key->values.end(),
        [&](const RegistryValue& v) { return values::equalsNoCase(v.name, name); });
    if (it == key->values.end())
        return false;
    key->values.erase(it);
    return true;
}

std::optional<std::vector<std::string>> RegistryTree::valueNames(std::string_view path) const
{
    const Key* key = find(path);
    if (!key)
        return std::nullopt;
    std::vector<std::string> names;
    for (const RegistryValue& v : key->values)
        names.push_back(v.name);
    return names;
}

std::optional<std::vector<std::string>> RegistryTree::subkeyNames(std::string_view path) const
{
    const Key* parent = find(path);
    if (!parent)
        return std::nullopt;
    const std::string prefix = fold(normalisePath(path));
    std::vector<std::string> names;
    for (const auto& [folded, key] : m_keys) {
        // Skips the root and the key itself, and ensures that the character at the prefix length
        // exists when it is tested below.
        if (folded.empty() || folded.size() <= prefix.size())
            continue;
        std::string_view rest = folded;
        if (!prefix.empty()) {
            if (folded.compare(0, prefix.size(), prefix) != 0 || folded[prefix.size()] != '\\')
                continue;
            rest.remove_prefix(prefix.size() + 1);
        }
        // A further "\" means a deeper descendant. The name is cut from the end of the stored path
        // by length: "OSTREL" has 6 characters, so "Software\Ostrel" yields "Ostrel". This needs
        // folding to keep the length of a text.
        if (rest.find('\\') == std::string_view::npos)
            names.push_back(key.path.substr(key.path.size() - rest.size()));
    }
    return names;  // the map's order: sorted by the folded path
}

std::string RegistryTree::serialize(std::string_view heading) const
{
    std::string out = "; " + std::string(heading) + "\n";
    for (const auto& [folded, key] : m_keys) {
        // The root is in the map even when unused, so it is written only if it has values.
        if (folded.empty() && key.values.empty())
            continue;
        // A parent's path is a prefix of its children's and sorts before them, so reading back
        // restores the parent's spelling first.
        out += "[" + escape(key.path, ']') + "]\n";
        for (const RegistryValue& v : key.values)
            out += "\"" + escape(v.name, '"') + "\"=" + std::to_string(v.type) + ":" + dataText(v) + "\n";
    }
    return out;
}

RegistryTree RegistryTree::parse(std::string_view text, int* badLines)
{
    RegistryTree tree;
    int bad = 0;
    // Empty until the first key line, so value lines before it count as bad.
    std::optional<std::string> current;  // the key the value lines belong to
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final line end the rest of the text is the last line, and removing all of it
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            if (auto path = unescape(line.substr(1, line.size() - 2))) {
                current = normalisePath(*path);
                tree.createKey(*current);
                continue;
            }
        } else if (auto value = parseValueLine(line); value && current) {
            // When a name occurs twice under a key, the later line's type and data win, in the
            // first one's place and spelling.
            tree.setValue(*current, std::move(*value));
            continue;
        }
        ++bad;
    }
    if (badLines)
        *badLines = bad;
    return tree;
}

}  // namespace ostrel::core

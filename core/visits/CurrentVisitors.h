// SPDX-License-Identifier: GPL-3.0-or-later
// CurrentVisitors: the program-wide table of open visits, in the order the visits began, with an
// index by visitor key so that every decoded line finds its visitor without a scan of the table.
#pragma once

#include "CurrentVisitor.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::core {

/**
 * Open visits numbered 1 to CurrentVisitorCount(), as every caller addresses them. The line
 * decoder adds, the removal pass of the idle sweep removes (closing the gap without reordering),
 * everyone else reads and writes fields through an index, which stays valid only until the next
 * removal. Owned by the wiring class; main thread only.
 */
class CurrentVisitors {
public:
    int32_t CurrentVisitorCount() const { return int32_t(m_visitors.size()); }
    bool empty() const { return m_visitors.empty(); }
    bool valid(int32_t index) const { return index >= 1 && index <= CurrentVisitorCount(); }

    /// The visitor at a 1-based index; the index must be valid().
    CurrentVisitor& operator[](int32_t index);
    const CurrentVisitor& operator[](int32_t index) const;

    /// The index of the open visit of this address at this site (compared exactly), or 0.
    int32_t find(int32_t siteNumber, std::string_view ipAddress) const;
    /// The index of the visitor with this key, or 0.
    int32_t findKey(std::string_view key) const;

    /// Appends a visitor, giving it its Key from SiteNumber and IPAddress; returns its index. A
    /// visitor with that key already open is left alone and 0 returned (callers look up first).
    int32_t add(CurrentVisitor visitor);
    /// Removes the visitors with these keys in one pass, the others keeping their order; keys
    /// with no open visitor are skipped. Returns how many were removed.
    int32_t remove(std::span<const std::string> keys);
    void clear();

    /// Walks the visitors in their order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CurrentVisitor;
        using difference_type = std::ptrdiff_t;
        using pointer = const CurrentVisitor*;
        using reference = const CurrentVisitor&;
        const_iterator() = default;
        explicit const_iterator(std::vector<std::unique_ptr<CurrentVisitor>>::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        bool operator==(const const_iterator&) const = default;

    private:
        std::vector<std::unique_ptr<CurrentVisitor>>::const_iterator m_at;
    };
    const_iterator begin() const { return const_iterator(m_visitors.begin()); }
    const_iterator end() const { return const_iterator(m_visitors.end()); }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    /// Each visitor on its own: the sweep's compaction moves pointers, not visitors of forty fields.
    std::vector<std::unique_ptr<CurrentVisitor>> m_visitors;
    /// Key -> 1-based index, kept in step with m_visitors by add, remove and clear.
    std::unordered_map<std::string, int32_t, KeyHash, std::equal_to<>> m_index;
    /// Each visitor's index entry (entries stay put while the map grows), so a removal renumbers
    /// the visitors after it without hashing their keys.
    std::vector<int32_t*> m_slots;
};

}  // namespace ostrel::core

// SPDX-License-Identifier: GPL-3.0-or-later
// The table of open visits; see CurrentVisitors.h.
#include "CurrentVisitors.h"

#include <algorithm>
#include <cassert>

namespace ostrel::core {

std::string visitorKey(int32_t siteNumber, std::string_view ipAddress)
{
    std::string key = std::to_string(siteNumber);
    key += ':';
    key += ipAddress;
    return key;
}

CurrentVisitor& CurrentVisitors::operator[](int32_t index)
{
    assert(valid(index));
    return *m_visitors[size_t(index - 1)];
}

const CurrentVisitor& CurrentVisitors::operator[](int32_t index) const
{
    assert(valid(index));
    return *m_visitors[size_t(index - 1)];
}

int32_t CurrentVisitors::find(int32_t siteNumber, std::string_view ipAddress) const
{
    // The key is unique per (site, address): the site number ends at the first ":".
    return findKey(visitorKey(siteNumber, ipAddress));
}

int32_t CurrentVisitors::findKey(std::string_view key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? 0 : it->second;
}

int32_t CurrentVisitors::add(CurrentVisitor visitor)
{
    visitor.Key = visitorKey(visitor.SiteNumber, visitor.IPAddress);
    if (m_index.contains(visitor.Key))
        return 0;
    m_visitors.push_back(std::make_unique<CurrentVisitor>(std::move(visitor)));
    const int32_t index = CurrentVisitorCount();
    m_slots.push_back(&m_index.emplace(m_visitors.back()->Key, index).first->second);
    return index;
}

int32_t CurrentVisitors::remove(std::span<const std::string> keys)
{
    std::vector<size_t> gone;
    for (const std::string& key : keys) {
        if (auto it = m_index.find(key); it != m_index.end()) {
            gone.push_back(size_t(it->second - 1));
            m_index.erase(it);
        }
    }
    if (gone.empty())
        return 0;
    std::sort(gone.begin(), gone.end());
    // Visitors after a removed one move up in their order, as the compaction of the sweep does;
    // only their places in the index change.
    size_t kept = gone.front();
    auto next = gone.begin();
    for (size_t i = gone.front(); i < m_visitors.size(); ++i) {
        if (next != gone.end() && *next == i) {
            ++next;
            continue;
        }
        m_visitors[kept] = std::move(m_visitors[i]);
        m_slots[kept] = m_slots[i];
        *m_slots[kept] = int32_t(kept + 1);
        ++kept;
    }
    m_visitors.erase(m_visitors.begin() + std::ptrdiff_t(kept), m_visitors.end());
    m_slots.resize(kept);
    return int32_t(gone.size());
}

void CurrentVisitors::clear()
{
    m_visitors.clear();
    m_index.clear();
    m_slots.clear();
}

}  // namespace ostrel::core

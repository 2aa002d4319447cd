#include "hosts/hosttable.h"

#include <algorithm>

namespace {
constexpr std::size_t kEntriesPerBlock = 4096;
constexpr std::align_val_t kEntryAlignment{alignof(HostEntry)};
} // namespace

HostTable::~HostTable() {
    m_entries.clear();
    for (std::byte* block : m_blocks)
        ::operator delete(block, kEntryAlignment);
}

void* HostTable::allocateEntry() {
    if (m_blocks.empty() || m_usedInBlock == kEntriesPerBlock) {
        m_blocks.push_back(static_cast<std::byte*>(
            ::operator new(kEntriesPerBlock * sizeof(HostEntry), kEntryAlignment)));
        m_usedInBlock = 0;
    }
    return m_blocks.back() + sizeof(HostEntry) * m_usedInBlock++;
}

HostEntry* HostTable::append(std::unique_ptr<HostEntry> entry) {
    m_entries.emplace_back(entry.release());
    return m_entries.back().get();
}

HostEntry* HostTable::prepend(std::unique_ptr<HostEntry> entry) {
    m_entries.insert(m_entries.begin(), HostEntryPtr(entry.release()));
    return m_entries.front().get();
}

std::vector<HostEntry*> HostTable::appendAll(std::vector<std::unique_ptr<HostEntry>> entries) {
    std::vector<HostEntry*> added;
    added.reserve(entries.size());
    m_entries.reserve(m_entries.size() + entries.size());
    for (auto& entry : entries) {
        added.push_back(entry.get());
        m_entries.emplace_back(entry.release());
    }
    return added;
}

bool HostTable::hostExists(const std::string& name) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
        return !entry->removed() && entry->hostName() == name;
    });
}

std::string_view HostTable::keepText(std::string text) {
    m_texts.push_back(std::make_unique<std::string>(std::move(text)));
    return *m_texts.back();
}

void HostTable::reorder(const std::vector<HostEntry*>& order) {
    if (order.size() != m_entries.size())
        return;
    for (auto& entry : m_entries)
        entry.release(); // ownership passes back through `order` below
    for (std::size_t i = 0; i < order.size(); ++i)
        m_entries[i].reset(order[i]);
}

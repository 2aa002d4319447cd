#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// One text field of a host entry. A large HOSTS file makes hundreds of thousands of entries,
// and on most machines touching fresh memory costs more than parsing, so a field read from the
// file only points into the table's copy of that file (which lives as long as the table); a
// field that is set later gets a buffer of its own.
class EntryText {
public:
    EntryText() = default;
    // A view of text that outlives the entry: the table's copy of a file, or a literal.
    static EntryText borrowed(std::string_view text) {
        EntryText t;
        t.m_data = text.data();
        t.m_size = static_cast<std::uint32_t>(text.size());
        return t;
    }
    static EntryText owned(std::string_view text) {
        if (text.empty())
            return {};
        EntryText t;
        char* copy = new char[text.size()];
        std::memcpy(copy, text.data(), text.size());
        t.m_data = copy;
        t.m_size = static_cast<std::uint32_t>(text.size());
        t.m_owned = true;
        return t;
    }

    EntryText(EntryText&& other) noexcept { swap(other); }
    EntryText& operator=(EntryText&& other) noexcept {
        swap(other);
        return *this;
    }
    EntryText(const EntryText&) = delete;
    EntryText& operator=(const EntryText&) = delete;
    ~EntryText() {
        if (m_owned)
            delete[] m_data;
    }

    std::string_view view() const { return {m_data, m_size}; }
    void swap(EntryText& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_owned, other.m_owned);
    }

private:
    const char* m_data = "";
    std::uint32_t m_size = 0;
    bool m_owned = false;
};

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes files in the OS/2 binary profile layout, for tests: a 20-byte header, then each
// application record and each key record followed by its name and value bytes.
namespace profiletest {

struct Key {
    std::string name;
    std::string value; // raw bytes; use text() for a value stored as a string
};

struct App {
    std::string name;
    std::vector<Key> keys;
};

// A value as a string is stored: its bytes and the terminating zero.
inline std::string text(std::string_view s) {
    return std::string(s) + '\0';
}

struct Written {
    std::string bytes;
    std::vector<std::uint32_t> appOffsets;
    std::vector<std::vector<std::uint32_t>> keyOffsets;
};

inline void putU32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void putU16(std::string& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// `scattered` puts the blocks in reverse physical order (the last key of the last application
// first), so that only the offset chains give the order.
inline Written writeProfile(const std::vector<App>& apps, bool scattered = false) {
    struct Block {
        int app;
        int key; // -1 for the application record
        std::size_t size;
    };
    std::vector<Block> blocks;
    for (std::size_t a = 0; a < apps.size(); ++a) {
        blocks.push_back({int(a), -1, 20 + apps[a].name.size() + 1});
        for (std::size_t k = 0; k < apps[a].keys.size(); ++k) {
            const auto& key = apps[a].keys[k];
            blocks.push_back({int(a), int(k), 24 + key.name.size() + 1 + key.value.size()});
        }
    }
    std::vector<std::size_t> order(blocks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = scattered ? order.size() - 1 - i : i;

    Written out;
    out.appOffsets.assign(apps.size(), 0);
    out.keyOffsets.resize(apps.size());
    for (std::size_t a = 0; a < apps.size(); ++a)
        out.keyOffsets[a].assign(apps[a].keys.size(), 0);
    std::uint32_t at = 20;
    for (const std::size_t i : order) {
        const Block& b = blocks[i];
        (b.key < 0 ? out.appOffsets[b.app] : out.keyOffsets[b.app][b.key]) = at;
        at += static_cast<std::uint32_t>(b.size);
    }

    std::string& bytes = out.bytes;
    bytes.assign(at, '\0');
    putU32(bytes, 0, 0xFFFFFFFFu);
    putU32(bytes, 4, apps.empty() ? 0 : out.appOffsets[0]);
    putU32(bytes, 8, at);
    for (std::size_t a = 0; a < apps.size(); ++a) {
        const std::uint32_t r = out.appOffsets[a];
        const auto nameLen = static_cast<std::uint16_t>(apps[a].name.size() + 1);
        putU32(bytes, r, a + 1 < apps.size() ? out.appOffsets[a + 1] : 0);
        putU32(bytes, r + 4, apps[a].keys.empty() ? 0 : out.keyOffsets[a][0]);
        putU16(bytes, r + 12, nameLen);
        putU16(bytes, r + 14, nameLen);
        putU32(bytes, r + 16, r + 20);
        bytes.replace(r + 20, apps[a].name.size(), apps[a].name);
        const auto& keys = apps[a].keys;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::uint32_t kr = out.keyOffsets[a][k];
            const auto keyLen = static_cast<std::uint16_t>(keys[k].name.size() + 1);
            const auto valueLen = static_cast<std::uint16_t>(keys[k].value.size());
            putU32(bytes, kr, k + 1 < keys.size() ? out.keyOffsets[a][k + 1] : 0);
            putU16(bytes, kr + 8, keyLen);
            putU16(bytes, kr + 10, keyLen);
            putU32(bytes, kr + 12, kr + 24);
            putU16(bytes, kr + 16, valueLen);
            putU16(bytes, kr + 18, valueLen);
            putU32(bytes, kr + 20, kr + 24 + keyLen);
            bytes.replace(kr + 24, keys[k].name.size(), keys[k].name);
            bytes.replace(kr + 24 + keyLen, keys[k].value.size(), keys[k].value);
        }
    }
    return out;
}

} // namespace profiletest

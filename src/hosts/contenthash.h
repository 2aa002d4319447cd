#pragma once

#include "hosts/filewrite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct XXH3_state_s;

// What a file held, as far as a change based on it is concerned: no file at all, or a text with
// this XXH3 (64-bit) hash. Two writers compare these instead of the texts themselves, also across
// processes (the window and hostkite-apply).
struct ContentHash {
    bool exists = false;
    std::uint64_t value = 0;

    static ContentHash of(std::string_view text);
    bool operator==(const ContentHash&) const = default;

    // "none" for no file, else the hash as 16 lower-case hexadecimal digits.
    std::string toArgument() const;
    // The reverse of toArgument; nothing for anything else.
    static std::optional<ContentHash> fromArgument(std::string_view argument);
};

// Hashes a text as it goes by in pieces, so that a text produced for writing is hashed on the
// way instead of being read back afterwards.
class TextHasher {
public:
    TextHasher();
    ~TextHasher();
    TextHasher(const TextHasher&) = delete;
    TextHasher& operator=(const TextHasher&) = delete;

    void reset();
    void add(std::string_view piece);
    ContentHash result() const;

    // `text`, hashed here as it is produced: each production starts the hash afresh, so after
    // a write the hash is that of the last text produced, which is the one written. This object
    // must outlive the text returned.
    FileText hashing(const FileText& text);

private:
    std::unique_ptr<XXH3_state_s, void (*)(XXH3_state_s*)> m_state;
};

// The hash of the file at `path` as it is now (read in pieces, links followed); an absent file
// is a ContentHash without a file. Nothing when it is there but cannot be read (`failure`
// says why).
std::optional<ContentHash> hashFileAt(const std::filesystem::path& path, Result* failure = nullptr);

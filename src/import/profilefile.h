#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Another program's profile file, read only: applications holding keys with values. Reads the
// OS/2 binary profile layout and, for a file without its signature, a plain-text INI file of
// the same meaning ([application], key=value). Names are compared case-sensitively. A broken
// file gives what could be read of it: every offset and length is checked against the file,
// and a record that overlaps another (a chain that loops among them) ends its chain.
class ProfileFile {
public:
    // Larger files are no profile of the programs read here, and are not loaded.
    static constexpr std::size_t kMaxSize = 16 * 1024 * 1024;

    // Nothing when the file can't be opened (or isn't a regular file, or is too large).
    static std::optional<ProfileFile> open(const std::filesystem::path& path);
    // The profile held in `bytes`.
    static ProfileFile parse(std::string bytes);

    // Whether the binary layout was read (otherwise the text form).
    bool isBinary() const { return m_binary; }

    bool hasApplication(std::string_view app) const;
    bool hasKey(std::string_view app, std::string_view key) const;
    // A key's value read as text: its bytes up to the first zero byte.
    std::optional<std::string> keyText(std::string_view app, std::string_view key) const;
    // The keys of an application in the profile's order.
    std::vector<std::string> keyNames(std::string_view app) const;
    // The applications in the profile's order.
    std::vector<std::string> applicationNames() const;

private:
    struct Key {
        std::string_view name;
        std::string_view value;
    };
    struct Application {
        std::string_view name;
        std::vector<Key> keys;
        std::unordered_map<std::string_view, std::size_t> keyIndex;
        void add(std::string_view keyName, std::string_view value);
    };

    ProfileFile() = default;
    void parseBinary();
    void parseText();
    Application& application(std::string_view name);
    const Key* findKey(std::string_view app, std::string_view key) const;

    // Heap-held so that the views into it stay valid when the profile is moved.
    std::unique_ptr<std::string> m_bytes;
    bool m_binary = false;
    std::vector<Application> m_apps;
    std::unordered_map<std::string_view, std::size_t> m_appIndex;
};

/*
 * Supplies the import tests with files to read and with short forms for comparing results. A
 * temporary directory lives as long as its object, small helpers build text with known line ends,
 * and sample files are found through HOSTKITE_TEST_DATA, which the build has to define as a string
 * literal.
 */
#pragma once

#include "import/importedsite.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace importtest {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hkimport.XXXXXX").string();
        // mkdtemp() overwrites the six X in place, so the pattern must be a writable string.
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir() {
        // With an error code, remove_all() reports a failed removal there and does not throw out
        // of the destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // Two owners of one path would let the first destructor delete files the other still uses.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // Writes `bytes` to `name` (creating its directories) and returns the full path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const auto file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps CR, LF and zero bytes as given.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path m_path;
};

inline std::vector<std::string> hostNames(const std::vector<ImportedSite>& list) {
    std::vector<std::string> names;
    for (const auto& site : list)
        names.push_back(site.hostName);
    return names;
}

// Lines joined with line feeds, each one ended by one.
inline std::string lines(std::initializer_list<std::string_view> items) {
    std::string text;
    for (const auto item : items)
        text.append(item).push_back('\n');
    return text;
}

inline std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Expects bare line feeds: a CR LF already in the text would become CR CR LF.
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

inline std::string dataFile(std::string_view name) {
    return std::string(HOSTKITE_TEST_DATA) + "/" + std::string(name);
}

} // namespace importtest

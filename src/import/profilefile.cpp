/*
 * Loads a profile file into memory once and indexes it, so that later lookups need no further file
 * access. open() reads the bytes and parse() picks the binary or the text parser by the first four
 * of them; both parsers store through application() and Application::add(). Names and values are
 * views into the bytes held by the profile, and copies are made only when a public lookup returns
 * them. The vectors keep the file's order while the hash maps hold positions in them, so growth of
 * a vector does no harm to the index.
 */
#include "import/profilefile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sizes cover every fixed field read below: the last one in an application record is at 16 and
// the last in a key record at 20, each four bytes long. A record accepted by RecordSpace::take can
// therefore be read without further checks.
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kAppRecordSize = 20;
constexpr std::size_t kKeyRecordSize = 24;

// Puts a little-endian number together byte by byte, so neither the machine's byte order nor
// alignment matters: 14 00 00 00 gives 20. The caller must make sure that four bytes are there.
std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t u16At(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Without a zero byte, find gives npos and the whole text is kept.
std::string_view upToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The bytes at [offset, offset + length) of the file, when they lie inside it.
std::optional<std::string_view> span(std::string_view bytes, std::uint32_t offset,
                                     std::uint16_t length) {
    // An empty item is accepted whatever its offset says, since no byte is read for it.
    if (length == 0)
        return std::string_view();
    // Added in 64 bits, because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and seem to lie
    // inside the file.
    if (std::uint64_t(offset) + length > bytes.size())
        return std::nullopt;
    return bytes.substr(offset, length);
}

// The byte ranges taken by records so far. A record may not overlap the header or another
// record, which also stops every chain that loops.
class RecordSpace {
public:
    // The header counts as taken from the start: bytes 0 to 19.
    RecordSpace() { m_taken.emplace(0, kHeaderSize); }

    // Claims [offset, offset + size) and returns true, or returns false and changes nothing. With
    // only the header taken, a record of 20 bytes at 20 fits, as ranges may touch; another at 30
    // is then refused, because the first one ends at 40.
    bool take(std::uint32_t offset, std::size_t size, std::size_t fileSize) {
        const std::uint64_t end = std::uint64_t(offset) + size;
        if (end > fileSize)
            return false;
        // The stored ranges never overlap each other, so only two neighbours can be in the way:
        // the first one starting at or after `offset`, and the one before it.
        auto next = m_taken.lower_bound(offset);
        if (next != m_taken.end() && next->first < end)
            return false;
        if (next != m_taken.begin() && std::prev(next)->second > offset)
            return false;
        m_taken.emplace_hint(next, offset, end);
        return true;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_taken; // start -> end
};

// '\r' is included so that lines ending in "\r\n" lose it; '\n' never gets here, as lines are cut
// there.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives the whole content or nothing, never a part. The first stat keeps devices and pipes from
// being opened at all; should the path change to a pipe in between, O_NONBLOCK keeps open from
// waiting for a writer.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    // Asked again of the opened descriptor, since the path may by now name another file than the
    // one stat saw.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) <= limit;
    if (ok)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    // Ends at the end of the file, at a read error or once the limit is passed. A read interrupted
    // by a signal (EINTR) is simply repeated.
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The file may have grown since fstat.
            ok = bytes.size() + static_cast<std::size_t>(n) <= limit;
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

} // namespace

// The position stored is the size before the push, which is the slot the new key gets. For a=1,
// b=2, a=3 the order stays a, b and a holds 3.
void ProfileFile::Application::add(std::string_view keyName, std::string_view value) {
    const auto [it, inserted] = keyIndex.emplace(keyName, keys.size());
    if (inserted)
        keys.push_back(Key{keyName, value});
    else
        keys[it->second].value = value; // written again: the later value counts
}

// Only reading can fail here; content that makes no sense still gives a profile, possibly an empty
// one.
std::optional<ProfileFile> ProfileFile::open(const std::filesystem::path& path) {
    auto bytes = readRegularFile(path, kMaxSize);
    if (!bytes)
        return std::nullopt;
    return parse(std::move(*bytes));
}

ProfileFile ProfileFile::parse(std::string bytes) {
    ProfileFile profile;
    // Must come before any view is taken: a short std::string may keep its characters inside the
    // object, and they would move with it.
    profile.m_bytes = std::make_unique<std::string>(std::move(bytes));
    const std::string_view data = *profile.m_bytes;
    // A file of fewer than four bytes compares unequal and is read as text.
    if (data.substr(0, 4) == std::string_view("\xFF\xFF\xFF\xFF", 4)) {
        profile.m_binary = true;
        profile.parseBinary();
    } else {
        profile.parseText();
    }
    return profile;
}

// Finds or creates the application, so two sections of the same name are merged. The reference
// holds only until the next new application, which may move the vector's elements.
ProfileFile::Application& ProfileFile::application(std::string_view name) {
    const auto [it, inserted] = m_appIndex.emplace(name, m_apps.size());
    if (inserted)
        m_apps.push_back(Application{name, {}, {}});
    return m_apps[it->second];
}

// Follows a chain of application records and, for each, a chain of key records; a link of 0 ends a
// chain.
void ProfileFile::parseBinary() {
    const std::string_view data = *m_bytes;
    if (data.size() < kHeaderSize)
        return;
    RecordSpace space;
    // The header's file length is not checked: a mismatch is harmless when every offset is.
    for (std::uint32_t appAt = u32At(data, 4); appAt != 0;) {
        if (!space.take(appAt, kAppRecordSize, data.size()))
            break;
        const std::uint32_t nextApp = u32At(data, appAt);
        std::uint32_t keyAt = u32At(data, appAt + 4);
        // Of the two copies of each length the first counts.
        const auto name = span(data, u32At(data, appAt + 16), u16At(data, appAt + 12));
        // Moved on before the name is checked, so an unusable name skips just this application.
        // Otherwise the next round would claim the same record again, be refused and end the
        // chain.
        appAt = nextApp;
        if (!name)
            continue;
        Application& app = application(upToNul(*name));
        for (; keyAt != 0;) {
            // Ends only this application's keys; the outer loop goes on with the next application.
            if (!space.take(keyAt, kKeyRecordSize, data.size()))
                break;
            const std::uint32_t nextKey = u32At(data, keyAt);
            const auto keyName = span(data, u32At(data, keyAt + 12), u16At(data, keyAt + 8));
            const auto value = span(data, u32At(data, keyAt + 20), u16At(data, keyAt + 16));
            keyAt = nextKey;
            // The name is cut at its zero byte, but the value is stored at full length and cut
            // only by keyText.
            if (keyName && value)
                app.add(upToNul(*keyName), *value);
        }
    }
}

// Works line by line, with `current` pointing to the section that receives the keys. Keys before
// the first section are skipped. The pointer stays good because application() is called only where
// `current` is set anew.
void ProfileFile::parseText() {
    const std::string_view data = *m_bytes;
    Application* current = nullptr;
    // A text editor may have put a UTF-8 byte order mark before the first section.
    std::size_t pos = data.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        const std::string_view line = trimmed(data.substr(pos, end - pos));
        // When the last line has no newline, `end` is the data size and this steps past it, which
        // ends the loop.
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A heading without "]" leaves no current section, so its keys are skipped instead of
            // landing in the section before.
            current = close == std::string_view::npos
                          ? nullptr
                          : &application(trimmed(line.substr(1, close - 1)));
            continue;
        }
        // Only the first "=" divides: "Addr = a=b" gives the key "Addr" and the value "a=b". An
        // empty value is kept, an empty key is not.
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        if (!key.empty())
            current->add(key, trimmed(line.substr(eq + 1)));
    }
}

bool ProfileFile::hasApplication(std::string_view app) const {
    return m_appIndex.contains(app);
}

// The pointer leads into the profile's own vectors; nullptr stands for a missing application as
// well as a missing key.
const ProfileFile::Key* ProfileFile::findKey(std::string_view app, std::string_view key) const {
    const auto a = m_appIndex.find(app);
    if (a == m_appIndex.end())
        return nullptr;
    const Application& application = m_apps[a->second];
    const auto k = application.keyIndex.find(key);
    return k == application.keyIndex.end() ? nullptr : &application.keys[k->second];
}

bool ProfileFile::hasKey(std::string_view app, std::string_view key) const {
    return findKey(app, key) != nullptr;
}

// A missing key gives nothing, while a key with an empty value gives an empty string. The result
// is a copy and may outlive the profile.
std::optional<std::string> ProfileFile::keyText(std::string_view app, std::string_view key) const {
    const Key* found = findKey(app, key);
    if (!found)
        return std::nullopt;
    return std::string(upToNul(found->value));
}

// An unknown application and one without keys both give an empty list; hasApplication tells them
// apart.
std::vector<std::string> ProfileFile::keyNames(std::string_view app) const {
    std::vector<std::string> names;
    const auto a = m_appIndex.find(app);
    if (a == m_appIndex.end())
        return names;
    for (const Key& key : m_apps[a->second].keys)
        names.emplace_back(key.name);
    return names;
}

// Walks the vector and not the index, whose order is unspecified.
std::vector<std::string> ProfileFile::applicationNames() const {
    std::vector<std::string> names;
    for (const Application& app : m_apps)
        names.emplace_back(app.name);
    return names;
}

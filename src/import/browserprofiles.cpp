/*
 * Finds the bookmark files of one browser's profiles by looking at the disk. Each location of a
 * browser kind becomes a root directory, which goes to the Firefox or the Chromium lister
 * according to the family. Firefox roots are read through profiles.ini, Chromium roots by scanning
 * the directories themselves; either way a profile counts only if its bookmarks file exists. The
 * results are joined in the order of the locations, and then one default profile is moved to the
 * front. Missing directories and unreadable files give fewer profiles or plainer names, not
 * errors.
 */
#include "import/browserprofiles.h"

#include "import/profilefile.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>

namespace fs = std::filesystem;

namespace {

// The error_code overload keeps a missing or unreachable path from throwing; it simply counts as
// no file.
bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// "Profile12" orders after "Profile2".
int profileNumber(std::string_view section) {
    // from_chars leaves this value alone when no digits follow, so a bare "Profile" gives -1 and
    // sorts ahead of "Profile0".
    int number = -1;
    section.remove_prefix(std::min(section.size(), std::string_view("Profile").size()));
    std::from_chars(section.data(), section.data() + section.size(), number);
    return number;
}

// The "Local State" file's names of the profile directories; a browser that has not written
// one yet (or a broken one) leaves the directory names.
QJsonObject chromiumProfileNames(const fs::path& root) {
    QFile file(QString::fromStdString((root / "Local State").string()));
    // Far larger than any real one; a file beyond that is not read for a name.
    constexpr qint64 kLimit = 16 * 1024 * 1024;
    // A missing file has size 0, passes the first test and fails at open, so both cases end in an
    // empty object.
    if (file.size() > kLimit || !file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument state = QJsonDocument::fromJson(file.readAll());
    // Each step yields an empty object when its key is absent or of another type, so broken JSON
    // needs no check of its own.
    return state.object()
        .value(QLatin1String("profile"))
        .toObject()
        .value(QLatin1String("info_cache"))
        .toObject();
}

} // namespace

std::vector<BrowserProfile> firefoxProfilesIn(const fs::path& root) {
    const auto ini = ProfileFile::open(root / "profiles.ini");
    if (!ini)
        return {};
    // The profiles that installations start with ("Install<hash>" sections, Default=path).
    std::vector<std::string> started;
    struct Listed {
        int number;
        std::string path; // as profiles.ini gives it
        int rank;         // 0: an installation starts with it, 1: marked Default=1, 2: the rest
        BrowserProfile profile;
    };
    std::vector<Listed> listed;
    for (const std::string& section : ini->applicationNames()) {
        if (section.starts_with("Install")) {
            // Kept as written, because it is compared below with the Path text of the profiles and
            // not with a resolved path.
            if (auto path = ini->keyText(section, "Default"))
                started.push_back(std::move(*path));
            continue;
        }
        if (!section.starts_with("Profile"))
            continue;
        const auto path = ini->keyText(section, "Path");
        if (!path || path->empty())
            continue;
        // A section without IsRelative is taken as relative to the root; only an explicit "0"
        // makes Path stand alone.
        const bool relative = ini->keyText(section, "IsRelative").value_or("1") != "0";
        BrowserProfile profile{ini->keyText(section, "Name").value_or(*path),
                               (relative ? root / *path : fs::path(*path)) / "places.sqlite"};
        // Profiles without the database are dropped before ranking, so they can't take the
        // default's place.
        if (!isFile(profile.bookmarks))
            continue;
        listed.push_back(Listed{profileNumber(section), *path,
                                ini->keyText(section, "Default") == "1" ? 1 : 2,
                                std::move(profile)});
    }
    // The Install sections may stand after the profiles they name.
    for (Listed& entry : listed) {
        if (std::find(started.begin(), started.end(), entry.path) != started.end())
            entry.rank = 0;
    }
    // Rank decides first, then the section number: Profile2 with rank 1 precedes Profile0 with
    // rank 2. Equal pairs keep the order in which the sections were listed.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.number < b.number;
    });
    std::vector<BrowserProfile> profiles;
    for (Listed& entry : listed) {
        // Firefox starts with the installation's profile; only an older profiles.ini without
        // Install sections names it by Default=1.
        entry.profile.isDefault = entry.rank == listed.front().rank && entry.rank < 2;
        profiles.push_back(std::move(entry.profile));
    }
    return profiles;
}

std::vector<BrowserProfile> chromiumProfilesIn(const fs::path& root) {
    std::error_code ec;
    std::vector<std::string> directories;
    // A root that can't be opened sets ec at once and the loop body never runs; an error midway
    // keeps the directories found so far.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (isFile(it->path() / "Bookmarks"))
            directories.push_back(it->path().filename().string());
    }
    std::sort(directories.begin(), directories.end(),
              [](const std::string& a, const std::string& b) {
                  // "Default" is less than every other name; the rest go in byte order, so
                  // "Profile 10" comes before "Profile 2".
                  if ((a == "Default") != (b == "Default"))
                      return a == "Default";
                  return a < b;
              });
    const QJsonObject names = directories.empty() ? QJsonObject() : chromiumProfileNames(root);
    std::vector<BrowserProfile> profiles;
    for (const std::string& directory : directories) {
        const QString name = names.value(QString::fromStdString(directory))
                                 .toObject()
                                 .value(QLatin1String("name"))
                                 .toString();
        // The directory name stands in when "Local State" has no entry or an empty name for it.
        profiles.push_back(BrowserProfile{name.isEmpty() ? directory : name.toStdString(),
                                          root / directory / "Bookmarks", directory == "Default"});
    }
    return profiles;
}

std::vector<BrowserProfile> findBrowserProfiles(const BrowserKind& kind, const BrowserHome& home) {
    std::vector<BrowserProfile> profiles;
    for (const BrowserLocation& location : kind.locations) {
        const fs::path& base = location.base == BrowserLocation::Home ? home.home : home.configHome;
        // Joining onto an empty base would give a path relative to the current directory.
        if (base.empty())
            continue;
        const fs::path root = base / location.relative;
        auto found = kind.family == BrowserFamily::Firefox ? firefoxProfilesIn(root)
                                                           : chromiumProfilesIn(root);
        profiles.insert(profiles.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    }
    const auto first = std::find_if(profiles.begin(), profiles.end(),
                                    [](const BrowserProfile& p) { return p.isDefault; });
    // Rotating moves just this one profile and keeps the order of the others: A, B, C with C the
    // default becomes C, A, B.
    if (first != profiles.end())
        std::rotate(profiles.begin(), first, first + 1);
    return profiles;
}

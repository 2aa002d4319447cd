#include "import/bookmarkreaders.h"
#include "import/textpieces.h"
#include "import/urlrules.h"

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A shortcut file's lines are read in pieces of this size.
constexpr std::size_t kShortcutPiece = 1022;

bool isShortcutName(const std::string& name) {
    constexpr std::string_view kSuffix = ".url";
    return name.size() > kSuffix.size() &&
           startsWithAnyCase(std::string_view(name).substr(name.size() - kSuffix.size()), kSuffix);
}

// One directory of the walk: its subdirectories and shortcut files, each group in byte order
// of the names, since the file system lists a directory in no stable order.
struct Frame {
    fs::path dir;
    std::vector<std::string> subdirs;
    std::vector<std::string> shortcuts;
    std::size_t nextSubdir = 0;
};

Frame listDirectory(const fs::path& dir) {
    Frame frame;
    frame.dir = dir;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Hidden entries (and "." and "..") are not visited.
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code statEc;
        const auto status = it->status(statEc); // follows links, as opening them would
        if (statEc)
            continue;
        if (fs::is_directory(status))
            frame.subdirs.push_back(std::move(name));
        else if (fs::is_regular_file(status) && isShortcutName(name))
            frame.shortcuts.push_back(std::move(name));
    }
    std::sort(frame.subdirs.begin(), frame.subdirs.end());
    std::sort(frame.shortcuts.begin(), frame.shortcuts.end());
    return frame;
}

} // namespace

bool readUrlShortcut(const fs::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path, kShortcutPiece);
    if (!reader.isOpen())
        return false;
    std::string line;
    if (!reader.next(line))
        return true;
    std::string second;
    if (reader.next(second))
        line = std::move(second);
    // The first four characters ("URL=") are not examined.
    if (line.size() > 4)
        appendUrlSite(withoutLineFeed(std::string_view(line).substr(4)), list);
    return true;
}

bool readFavorites(const fs::path& path, std::vector<ImportedSite>& list) {
    // Only a full path is walked: it stands for the drive letter and directory of the
    // original rule, and keeps the walk independent of the current directory.
    if (!path.is_absolute())
        return true;
    // Directories already walked, by device and inode, so that a linked directory that
    // points back up the tree can't make the walk go round for ever.
    std::set<std::pair<dev_t, ino_t>> walked;
    auto firstVisit = [&](const fs::path& dir) {
        struct stat st {};
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
               walked.emplace(st.st_dev, st.st_ino).second;
    };
    if (!firstVisit(path))
        return true;
    // Depth first without recursion: a deep tree costs heap, not stack.
    std::vector<Frame> stack;
    stack.push_back(listDirectory(path));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.nextSubdir < top.subdirs.size()) {
            fs::path sub = top.dir / top.subdirs[top.nextSubdir++];
            if (firstVisit(sub))
                stack.push_back(listDirectory(sub));
            continue;
        }
        for (const auto& name : top.shortcuts)
            readUrlShortcut(top.dir / name, list);
        stack.pop_back();
    }
    return true;
}

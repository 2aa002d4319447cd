#include "cli/importformats.h"

#include "import/importsources.h"

#include <cctype>
#include <map>

namespace {

// Words a script can type for the sources, keyed by the name the import dialog shows.
const std::map<std::string, std::string>& chosenNames() {
    static const std::map<std::string, std::string> names{
        {"Hosts file", "hosts"},
        {"Connexion Collection 1.x", "connexion"},
        {"FTP Browser", "ftpbrowser"},
        {"IBM WebExplorer", "webexplorer"},
        {"Internet Explorer", "favorites"},
        {"Lookout/NetLookout", "lookout"},
        {"Netscape Navigator 2.x - 4.x", "netscape"},
        {"Opera Web Browser 2.x", "opera2"},
        {"Opera Web Browser 3.x", "opera3"},
        {"Powermarks 2.x", "powermarks"},
        {"VxFTP", "vxftp"},
        {"Web Navigator 1.x", "webnavigator1"},
        {"Web Navigator 2.x", "webnavigator2"},
        {"Other HTML", "html"},
        {"Firefox", "firefox"},
        {"Chromium", "chromium"},
        {"Google Chrome", "chrome"},
        {"Brave", "brave"},
        {"Microsoft Edge", "edge"},
        {"Vivaldi", "vivaldi"},
    };
    return names;
}

// A source added later without a word of its own still gets one: its shown name in lower
// case, letters and digits only.
std::string derivedName(const std::string& displayName) {
    std::string name;
    for (const unsigned char c : displayName) {
        if (std::isalnum(c))
            name.push_back(static_cast<char>(std::tolower(c)));
    }
    return name;
}

} // namespace

std::vector<ImportFormatName> importFormatNames() {
    std::vector<ImportFormatName> result;
    const auto& sources = importSources();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto chosen = chosenNames().find(sources[i].displayName);
        result.push_back(
            {chosen != chosenNames().end() ? chosen->second : derivedName(sources[i].displayName),
             i});
    }
    return result;
}

const BookmarkFormat* importFormatNamed(const std::string& shortName) {
    for (const auto& format : importFormatNames()) {
        if (format.shortName == shortName)
            return &importSources()[format.source];
    }
    return nullptr;
}

#include "hosts/splitfields.h"
#include "import/bookmarkreaders.h"
#include "import/profilefile.h"

namespace fs = std::filesystem;

bool readFtpBrowserProfile(const fs::path& path, std::vector<ImportedSite>& list) {
    // A profile that can't be opened at all is a source that can't be read: fail, as the
    // text readers do. Without "Sites" the profile is simply empty.
    const auto profile = ProfileFile::open(path);
    if (!profile)
        return false;
    for (const std::string& site : profile->keyNames("Sites")) {
        if (!profile->hasApplication(site))
            continue;
        // keyText stops at the first zero byte, so a value that starts with one is empty.
        const auto address = profile->keyText(site, "Addr");
        if (address && !address->empty())
            list.push_back(ImportedSite{*address, {}, {}, {}});
    }
    return true;
}

bool readVxFtpProfile(const fs::path& path, std::vector<ImportedSite>& list) {
    const auto profile = ProfileFile::open(path);
    if (!profile)
        return false;
    const auto aliases = profile->keyText("VxFTP", "Aliases");
    if (!aliases)
        return false;
    const std::string_view value = *aliases;
    // Each record ends with "}" and one separator character follows it.
    for (std::size_t start = 0; start < value.size();) {
        const std::size_t close = value.find('}', start);
        if (close == std::string_view::npos)
            break;
        std::optional<std::string_view> host;
        std::size_t count = 0;
        forEachField(value.substr(start, close - start), '|', false,
                     [&](std::optional<std::string_view> field) {
                         if (count++ == 1)
                             host = field;
                     });
        if (count >= 5 && host)
            list.push_back(ImportedSite{std::string(*host), {}, {}, {}});
        start = close + 2;
    }
    return true;
}

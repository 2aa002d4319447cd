// Fuzzes the profile-file reader (binary layout and text form) and the two profile readers.
#include "fuzztempfile.h"
#include "import/bookmarkreaders.h"
#include "import/profilefile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each name the parsed profile lists must be found again by its own lookups, and each listed
    // key must have a text.
    const auto profile = ProfileFile::parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& app : profile.applicationNames()) {
        if (!profile.hasApplication(app))
            std::abort();
        for (const auto& key : profile.keyNames(app)) {
            if (!profile.hasKey(app, key) || !profile.keyText(app, key))
                std::abort();
        }
    }
    const auto& path = fuzzInputFile(data, size);
    std::vector<ImportedSite> list;
    if (!readFtpBrowserProfile(path, list))
        std::abort();
    // The result is ignored because this reader may refuse an input, while the one above must
    // succeed on any bytes.
    readVxFtpProfile(path, list);
    return 0;
}

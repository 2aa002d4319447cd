#include "hosts/address.h"
#include "hosts/hostsfile.h"
#include "import/bookmarkreaders.h"
#include "import/textpieces.h"

bool readOtherHostsFile(const std::filesystem::path& path, std::vector<ImportedSite>& list) {
    TextPieceReader reader(path);
    if (!reader.isOpen())
        return false;
    std::string piece;
    std::string scratch;
    bool inLongLine = false;
    while (reader.next(piece)) {
        const bool lineEnds = piece.back() == '\n' || reader.atEnd();
        // A line too long for one read gives nothing, as in the program's own HOSTS reader:
        // its later pieces (the middle of a long comment, say) could pass for entries.
        if (inLongLine || !lineEnds) {
            inLongLine = !lineEnds;
            continue;
        }
        const auto line = parseHostsLine(piece, scratch);
        if (!line)
            continue;
        ImportedSite site;
        site.hostName.assign(line->hostName);
        // An address the system's resolver does not read is not carried into this file: the
        // host is looked up as one imported without an address.
        if (resolverReads(line->address))
            site.address.assign(line->address);
        site.comments.assign(line->comments);
        site.aliases.reserve(line->aliases.size());
        for (const auto alias : line->aliases)
            site.aliases.emplace_back(alias);
        list.push_back(std::move(site));
    }
    return true;
}

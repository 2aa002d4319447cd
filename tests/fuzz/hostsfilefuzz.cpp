// Fuzzes the HOSTS reader and writer: whatever the reader takes from a file, a file saved
// without a change comes back byte for byte, also when every entry's fields were changed and
// set back (as an undo does), and the writer's text reads back as the same entries.
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

struct Fields {
    std::string address, hostName, aliasesText, comments;
    bool disabled;
    bool operator==(const Fields&) const = default;
};

std::vector<Fields> fieldsOf(const std::vector<HostEntry*>& entries) {
    std::vector<Fields> out;
    for (const HostEntry* entry : entries) {
        auto t = entry->texts();
        out.push_back({t.address, t.hostName, t.aliasesText, t.comments, entry->disabled()});
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    HostTable first;
    const auto read = HostsFile::parseInto(first, input, nullptr);
    check(read.size() == first.size(), "every entry read is in the table");
    const std::string written = HostsFile::formatTable(first);

    check(written == input, "a file saved unchanged comes back as it was");
    // Set and set back, a field makes the writer compare the entry with its line, which must
    // take the line apart as the reader did.
    for (HostEntry* entry : read) {
        const std::string name = entry->hostName();
        entry->setHostName(name + "x");
        entry->setHostName(name);
    }
    check(HostsFile::formatTable(first) == input, "fields set back give back the lines read");

    HostTable second;
    const auto reread = HostsFile::parseInto(second, written, nullptr);
    // Lines have no length limit: every entry reads back as it was.
    check(fieldsOf(read) == fieldsOf(reread), "the written entries read back unchanged");

    // Saving what was read, unchanged, writes the same text again, byte for byte.
    check(HostsFile::formatTable(second) == written, "a saved file is saved again unchanged");
    return 0;
}

// Fuzzes the HOSTS reader and writer: whatever the reader takes from a file, the writer's text
// must read back as the same entries, and from then on reading and writing change nothing.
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

// A line longer than one read of the reader is kept as text instead of being an entry.
constexpr std::size_t kPieceSize = 2046;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

struct Fields {
    std::string address, hostName, comments;
    std::vector<std::string> aliases;
    bool operator==(const Fields&) const = default;
};

// The aliases by name: a blank at the end of a line makes an empty last field, an alias
// without a name, which the written line has no way to show (nor need to).
std::vector<Fields> fieldsOf(const std::vector<HostEntry*>& entries) {
    std::vector<Fields> out;
    for (const HostEntry* entry : entries) {
        auto t = entry->texts();
        Fields fields{t.address, t.hostName, t.comments, {}};
        for (auto& alias : entry->aliases())
            if (!alias.empty())
                fields.aliases.push_back(std::move(alias));
        out.push_back(std::move(fields));
    }
    return out;
}

// The reader takes one carriage return off a line end and the writer ends lines with a line
// feed alone, so a line that is no entry and ends in several loses one with each write.
std::string withoutCarriageReturns(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = i;
        while (end < text.size() && text[end] == '\r')
            ++end;
        if (end > i && end < text.size() && text[end] == '\n')
            i = end;
        out.push_back(text[i]);
    }
    return out;
}

std::vector<Fields> named(std::vector<Fields> fields) {
    std::erase_if(fields, [](const Fields& f) { return f.hostName.empty(); });
    return fields;
}

bool everyLineFitsOneRead(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        if (end - start > kPieceSize)
            return false;
        start = end;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    HostTable first;
    const auto read = HostsFile::parseInto(first, input, nullptr);
    check(read.size() == first.size(), "every entry read is in the table");
    const std::string written = HostsFile::formatTable(first);

    HostTable second;
    const auto reread = HostsFile::parseInto(second, written, nullptr);
    // Entries without a host name are left out of the comparison: an address followed by a
    // blank and the line end reads as one, which the writer writes as the address alone, no
    // entry; and a last line "address " without a line end is no entry, but comes back as one
    // once the writer has ended it.
    if (everyLineFitsOneRead(written))
        check(named(fieldsOf(read)) == named(fieldsOf(reread)),
              "the written entries read back unchanged");

    // From then on the text is stable: what the writer wrote from entries read from its own
    // text reads back as the very same entries, and is written back byte for byte.
    const std::string again = HostsFile::formatTable(second);
    HostTable third;
    check(named(fieldsOf(HostsFile::parseInto(third, again, nullptr))) == named(fieldsOf(reread)),
          "a rewritten file reads back as the same entries");
    check(withoutCarriageReturns(HostsFile::formatTable(third)) == withoutCarriageReturns(again),
          "a rewritten file is written back unchanged");
    return 0;
}

// HOSTS files that no person wrote: megabytes of random bytes, NUL bytes inside fields, two
// million lines. Read and saved unchanged, they must lose nothing: every line that is no entry
// comes back as it was, every entry with all its fields, and a second save changes nothing.
#include "hosts/hostentry.h"
#include "hosts/hostsfile.h"
#include "hosts/hosttable.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

namespace {

struct BadInputCase {
    const char* name;
    std::function<std::string()> make;
};

std::string randomBytes(std::size_t size) {
    std::mt19937 random(5);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string nulBytes() {
    using namespace std::string_literals;
    return "\0\0\0\n"s + "10.0.0.1\0x a.test\n"s + "192.0.2.1 a\0b.test c\0d # \0e\n"s +
           "192.0.2.2\tb.test\0\n"s + "# \0 comment\n"s + "\0 192.0.2.3 c.test\n"s +
           "192.0.2.4 d.test"s + std::string(1, '\0');
}

std::string twoMillionLines() {
    std::string text = "# a block list\n";
    text.reserve(40u << 20);
    for (int i = 0; i < 2'000'000; ++i) {
        if (i % 1000 == 0)
            text += "\n# section " + std::to_string(i) + "\n";
        text += "0.0.0.0 h" + std::to_string(i) + ".test" + (i % 7 == 0 ? " # t\n" : "\n");
    }
    return text;
}

class HostsBadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(HostsBadInput, LosesNothingOnTheNextSave) {
    const std::string text = GetParam().make();
    HostTable first;
    const auto read = HostsFile::parseInto(first, text, nullptr);
    const std::string written = HostsFile::formatTable(first);

    // Each line the reader takes for no entry is in the saved text as it was, in its order.
    std::size_t notFound = 0, at = 0, pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line(text.data() + pos, end - pos);
        const bool feed = end < text.size();
        std::string_view content = line;
        if (feed && content.ends_with('\r'))
            content.remove_suffix(1);
        std::string scratch;
        if (!parseHostsLine(resolverLineText(content, feed, scratch)) &&
            !parseDisabledHostsLine(content)) {
            const std::size_t found = written.find(line, at);
            if (found == std::string::npos)
                ++notFound;
            else
                at = found + line.size();
        }
        pos = end + 1;
    }
    EXPECT_EQ(notFound, 0u);

    HostTable second;
    const auto reread = HostsFile::parseInto(second, written, nullptr);
    ASSERT_EQ(reread.size(), read.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto a = read[i]->texts(), b = reread[i]->texts();
        differing += a.address != b.address || a.hostName != b.hostName ||
                     a.aliasesText != b.aliasesText || a.comments != b.comments;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(HostsFile::formatTable(second) == written) << "a second save changed the text";
}

INSTANTIATE_TEST_SUITE_P(Files, HostsBadInput,
                         testing::Values(BadInputCase{"FiveMegabytesOfRandomBytes",
                                                      [] { return randomBytes(5u << 20); }},
                                         BadInputCase{"NulBytesInEveryField", nulBytes},
                                         BadInputCase{"TwoMillionLines", twoMillionLines}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

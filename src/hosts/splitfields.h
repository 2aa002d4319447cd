#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The fields of a text cut at one separator character. A field is absent (nullopt) where the
// cut left nothing; the last field is cut at its first line feed, which can leave it empty but
// present. The views point into the text that was split.
struct FieldList {
    std::vector<std::optional<std::string_view>> fields;
    std::size_t count() const { return fields.size(); }
};

// Without collapsing every separator counts; with collapsing a separator directly after
// another does not, so a run counts once (the first one always counts, even at the start).
FieldList splitFields(std::string_view text, char separator, bool collapse);

// The same cut, handing each field to `out` as it is found instead of building a list:
// out(std::optional<std::string_view>) is called once per field, in order.
template <typename Out>
void forEachField(std::string_view text, char separator, bool collapse, Out&& out) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t sep = text.find(separator, start);
        if (sep == std::string_view::npos)
            break;
        // The field ends at this counted separator.
        if (sep == start)
            out(std::nullopt);
        else
            out(text.substr(start, sep - start));
        start = sep + 1;
        if (collapse) {
            while (start < text.size() && text[start] == separator)
                ++start;
        }
    }
    std::string_view last = text.substr(start);
    if (last.empty()) {
        out(std::nullopt);
        return;
    }
    if (const auto lf = last.find('\n'); lf != std::string_view::npos)
        last = last.substr(0, lf);
    out(last);
}

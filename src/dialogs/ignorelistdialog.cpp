#include "dialogs/ignorelistdialog.h"

#include "hosts/lists.h"
#include "resources/strings.h"
#include "services/app.h"

#include <cctype>

namespace {

std::vector<std::string> patternTexts(const IgnoreList& ignores) {
    std::vector<std::string> texts;
    for (const IgnorePattern& pattern : ignores.patterns())
        texts.push_back(pattern.text);
    return texts;
}

} // namespace

IgnoreListDialog::IgnoreListDialog(QWidget* owner, App& app)
    : ListEditorDialog(owner, app, text(Text::ignoresTitle), text(Text::ignoresHeading),
                       patternTexts(app.ignores), false) {
    setObjectName(QStringLiteral("ignoreListDialog"));
}

void IgnoreListDialog::apply(const std::vector<std::string>& items) {
    std::vector<IgnorePattern> patterns;
    for (std::string text : items) {
        // Addresses have no blanks, so blanks around a pattern only keep it from matching.
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // hostkite.dat reads a line back as a pattern only when it starts with a digit or
        // "*"; anything else would come back as a mirror path.
        if (!fitsDataFile(text) ||
            !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '*'))
            continue;
        IgnorePattern pattern;
        if (splitPattern(text, pattern))
            patterns.push_back(std::move(pattern));
    }
    m_app.ignores.replace(std::move(patterns));
}

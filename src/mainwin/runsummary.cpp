/*
 * Puts a run's counts into one line: the asked and changed counts first, then the others when
 * above zero, and last the reasons why names were passed over.
 */
#include "mainwin/runsummary.h"

#include "resources/strings.h"

#include <QStringList>

namespace {

QString counted(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

QString runSummary(const RunCounts& counts, std::size_t taken, std::size_t kept) {
    QStringList parts;
    // An address the user took in the review has changed too, so it counts here: 3 changed and 1
    // taken give "4 addresses changed".
    parts << counted(counts.asked, "name asked", "names asked")
          << counted(counts.changed + taken, "address changed", "addresses changed");
    const std::size_t decided = taken + kept;
    // Compared before subtracting, as the unsigned difference would wrap around below zero. With 5
    // proposed, 2 taken and 1 kept, the line says "2 to review".
    if (counts.proposed > decided)
        parts << QStringLiteral("%1 to review").arg(counts.proposed - decided);
    if (kept > 0)
        parts << QStringLiteral("%1 kept").arg(kept);
    if (counts.unknown > 0)
        parts << QStringLiteral("%1 unknown").arg(counts.unknown);
    if (counts.noAnswer > 0)
        parts << QStringLiteral("%1 no answer").arg(counts.noAnswer);
    QString line = (counts.stopped ? text(Text::runStopped) : text(Text::doneVerifying)) +
                   QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    if (const std::size_t passed = counts.passedOver(); passed > 0) {
        const std::pair<std::size_t, const char*> reasons[] = {
            {counts.blockList, "block list"},
            {counts.loopback, "loopback"},
            {counts.privateRange, "private"},
            {counts.ignored, "ignored"},
            {counts.notRead, "not read by the resolver"},
        };
        QStringList why;
        for (const auto& [n, reason] : reasons) {
            if (n > 0)
                why << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(reason));
        }
        line +=
            QStringLiteral("; %1 passed over (%2)").arg(passed).arg(why.join(QStringLiteral(", ")));
    }
    return line;
}

/*
 * Turns a job's raw fields into the words the history shows and decides which jobs a search keeps.
 * Everything works from its arguments alone, with no stored state beyond constant tables and
 * patterns. The search runs over the same labels the rows display, so a change to a label also
 * changes what users can find.
 */
#include "desktop/Views/MainWindow/features/research/RunHistoryRules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "desktop/Views/MainWindow/features/research/SweepSpecs.h"
#include "desktop/Views/MainWindow/features/research/SweepTables.h"

namespace tavlin {

namespace {

constexpr std::pair<const char*, const char*> KindLabels[] = {{"optimization", "Optimize Sweep"},
                                                              {"walk-forward", "Walk-Forward"},
                                                              {"condition-search", "Condition Search"},
                                                              {"portfolio", "Portfolio"}};

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString RunHistoryRules::RunKindLabel(const std::string& kind) {
    for (const auto& [key, label] : KindLabels) {
        if (kind == key) return QString::fromUtf8(label);
    }
    return QString::fromStdString(kind);
}

// The word "Done" does more than label the badge: CanReopen compares against it, so both must
// change together. An unknown status is shown as received, in the neutral color.
RunHistoryRules::Badge RunHistoryRules::StatusBadge(const ResearchJobDto& job) {
    const std::string& s = job.Status;
    if (s == "succeeded") return {QStringLiteral("Done"), "AccentGreen", {}};
    if (s == "running") {
        // Rounding a NaN or an infinity to an integer has no defined result, so such progress
        // counts as 0. A progress of 0.426 shows as 43%; values above 1 are not capped.
        const double progress = std::isfinite(job.Progress) ? job.Progress : 0.0;
        return {QStringLiteral("Running %1%").arg(std::llround(progress * 100)), "Amber", {}};
    }
    if (s == "queued") return {QStringLiteral("Queued"), "Amber", {}};
    if (s == "failed") {
        return {QStringLiteral("Failed"), "AccentRed",
                job.Error && !job.Error->empty() ? QString::fromStdString(*job.Error) : QString()};
    }
    if (s == "cancelled") return {QStringLiteral("Canceled"), "TextSecondary", {}};
    return {QString::fromStdString(s), "TextSecondary", {}};
}

QString RunHistoryRules::SummaryLabel(const std::optional<std::string>& summary) {
    if (!summary || summary->empty()) return {};
    QString text = QString::fromStdString(*summary);
    // Each pass rewrites the text left by the one before. If a key were "abc" with label "Abc" and
    // unit "%", "abc 1–3" would become "Abc 1–3%". The word boundary stops a match on the tail of
    // a longer word, and a single value without a range stays as it is. Keys enter the pattern
    // unescaped, so they must hold no regex characters.
    for (const SweepParameter& p : SweepParameters) {
        static const QString Range = QString::fromUtf8(" ([\\d.]+)–([\\d.]+)");
        const QRegularExpression pattern(QStringLiteral("\\b") + Text(p.Key) + Range);
        text.replace(pattern, Text(p.Label) + QString::fromUtf8(" \\1–\\2") + Text(p.Unit));
    }
    static const QRegularExpression objective(QStringLiteral("objective (\\w+)"));
    QString out;
    qsizetype last = 0;
    // The new text depends on the captured name, so the result is pieced together by hand, with
    // last marking the end of the previous match. In "a objective x b" the match spans 2 to 13: "a
    // " is copied, the label is added, and " b" follows after the loop.
    for (auto it = objective.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QStringLiteral("ranked by ") + SweepSpecs::TargetLabel(m.captured(1).toStdString());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

bool RunHistoryRules::HistoryMatches(const ResearchJobDto& job, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return true;
    auto has = [&q](const QString& field) { return field.contains(q, Qt::CaseInsensitive); };
    // The label is searched, not the raw kind: "sweep" finds an "optimization" run, while
    // "optimization" does not match through its kind.
    if (has(RunKindLabel(job.Kind))) return true;
    if (job.Symbol && has(QString::fromStdString(*job.Symbol))) return true;
    if (job.Timeframe && has(QString::fromStdString(*job.Timeframe))) return true;
    if (has(SummaryLabel(job.Summary))) return true;
    if (job.Symbols) {
        for (const std::string& symbol : *job.Symbols) {
            if (has(QString::fromStdString(symbol))) return true;
        }
    }
    return false;
}

QString RunHistoryRules::EmptyText(bool anyKept, const QString& filterText,
                                   const std::optional<std::string>& kindFilter) {
    if (anyKept) return {};
    // A search text takes precedence over the kind filter, so with both set the message speaks of
    // the search.
    if (!filterText.isEmpty()) return QStringLiteral("No runs match your search.");
    if (!kindFilter) return QStringLiteral("No runs in the last 7 days.");
    return QStringLiteral("No ") + RunKindLabel(*kindFilter) + QStringLiteral(" runs in the last 7 days.");
}

QDateTime RunHistoryRules::ToQDateTime(DateTime time) {
    // Ticks are counted from the Unix epoch here, and the integer division drops anything finer
    // than a millisecond.
    const std::int64_t ms = (time.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

QString RunHistoryRules::RunTimestamp(DateTime time, bool local, bool twelveHour) {
    const QDateTime utc = ToQDateTime(time);
    const QString format = twelveHour ? QStringLiteral("MMM d, h:mm AP") : QStringLiteral("MMM d, HH:mm");
    // The C locale keeps month names and AM/PM in English whatever the system language. At 15:05
    // UTC the time part reads "3:05 PM UTC" or "15:05 UTC"; local times carry no suffix.
    const QLocale invariant = QLocale::c();
    if (local) return invariant.toString(utc.toLocalTime(), format);
    return invariant.toString(utc, format) + QStringLiteral(" UTC");
}

QString RunHistoryRules::MissingStrategiesText(int missing) {
    if (missing <= 0) return {};
    // One missing strategy gives "1 of its strategies is … leaves it out", two give "2 of its
    // strategies are … leaves them out".
    const bool one = missing == 1;
    return QStringLiteral(" · %1 of its strategies %2 no longer saved, so the list above leaves %3 out")
        .arg(missing)
        .arg(one ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
}

}  // namespace tavlin

/*
 * Decides which files a search keeps and turns a kept one into the cells of a result row.
 * ActivePatterns and ParseSearchDate prepare what the user typed; PassesCheapTests then weighs a
 * walked entry against the criteria, using Match for names. Date range, text and zip members are
 * not judged here, so a pass means only that the entry may still qualify. Nothing is kept between
 * calls.
 */
#include "search_filter.h"

#include "formats.h"

#include <QDateTime>

#include <cmath>

namespace search {
namespace {

// One character against a "[...]" list starting after its "[" at `p`; `p` moves past "]".
bool MatchesList(const QString& pattern, qsizetype& p, QChar c) {
    bool negate = false;
    if (p < pattern.size() && pattern[p] == '!') {
        negate = true;
        ++p;
    }
    bool found = false;
    const QChar lower = c.toLower();
    while (p < pattern.size() && pattern[p] != ']') {
        QChar from = pattern[p].toLower(), to = from;
        // With "[a-c]" the step to "c" plus the ++p below leaves `p` on the "]". A "-" right
        // before the "]" is an ordinary character: "[a-]" takes "a" or "-".
        if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
            to = pattern[p + 2].toLower();
            p += 2;
        }
        // No early exit on a hit: `p` has to reach the end of the list for the caller to go on
        // from there.
        if (lower >= from && lower <= to) found = true;
        ++p;
    }
    if (p < pattern.size()) ++p;   // the "]"
    return found != negate;
}

bool Match(const QString& pattern, qsizetype p, const QString& name, qsizetype n) {
    while (p < pattern.size()) {
        const QChar token = pattern[p];
        if (token == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            if (p == pattern.size()) return true;
            // Tries the rest of the pattern at each later place: "r*.txt" on "readme.txt" succeeds
            // when `rest` is 6, where ".txt" begins.
            for (qsizetype rest = n; rest <= name.size(); ++rest)
                if (Match(pattern, p, name, rest)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (token == '?') {
            ++p;
        } else if (token == '#') {
            if (!name[n].isDigit()) return false;
            ++p;
        } else if (token == '[') {
            ++p;
            if (!MatchesList(pattern, p, name[n])) return false;
        } else {
            if (token.toLower() != name[n].toLower()) return false;
            ++p;
        }
        ++n;
    }
    return n == name.size();
}

}  // namespace

bool MatchesSearchPattern(const QString& pattern, const QString& name) { return Match(pattern, 0, name, 0); }

QString SearchExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString(".") : name.mid(dot + 1).toUpper();
}

std::optional<QDate> ParseSearchDate(const QString& text) {
    for (const char* form : {"MM/dd/yyyy", "M/d/yyyy"}) {
        const QDate date = QDate::fromString(text.trimmed(), form);
        if (date.isValid() && date >= QDate(1980, 1, 1) && date < QDate(2108, 1, 1)) return date;
    }
    return std::nullopt;
}

QStringList ActivePatterns(const QString& first, const QString& second, const QString& third) {
    QStringList active;
    if (!first.isEmpty()) active << first;
    // Patterns are alternatives in PassesCheapTests, so "*.*" in an extra field would let in each
    // name with a dot and undo the first.
    for (const QString& p : {second, third})
        if (!p.isEmpty() && p != "*.*") active << p;
    return active;
}

bool CheapTestsReadSize(const SearchCriteria& c) { return c.Size && !c.AnySets(); }

bool PassesCheapTests(const stamina::WalkItem& item, const SearchCriteria& c) {
    // Most entries of a large tree fail here: no text is made for them.
    if (item.Folder) return false;
    // With `MinSize` 1000, a file of 1000 bytes fails and one of 1001 passes; without a number
    // nothing does.
    if (CheapTestsReadSize(c) && (!c.MinSize || item.Size <= *c.MinSize)) return false;
    if (!c.AnySets() && !c.Patterns && !c.ZipMembers) return true;
    const QString name = QString::fromUtf8(item.Name.data(), static_cast<qsizetype>(item.Name.size()));
    const QString extension = SearchExtension(name);
    if (c.AnySets()) return extension == "001";
    if (c.Patterns) {
        bool any = false;
        for (const QString& p : c.ActivePatterns)
            if (MatchesSearchPattern(p, name)) {
                any = true;
                break;
            }
        if (!any) return false;
    } else if (c.ZipMembers && extension != "ZIP" && extension != "EXE") {
        return false;
    }
    return true;
}

QString SearchDateText(double days) {
    if (!platform::CheckDateValid(days)) return "Undetermined";
    // The count is local time already: its wall clock needs no time-zone look-up,
    // which a search of many files would make three times a row.
    constexpr double kUnixEpochDays = 25569.0;
    // Noon on 1 January 1970 is 25569.5: half a day gives 43,200,000,000 microseconds, or
    // 43,200,000 milliseconds. Rounding comes first, so a fraction just below a whole value is not
    // cut down to the millisecond before.
    const auto micros = std::llround((days - kUnixEpochDays) * 86400.0 * 1e6);
    return platform::GeneralDate(QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC));
}

// The order is tied to SearchGridFormat and to the tab's sorting, which shows cell 2 but compares
// the ungrouped size in cell 7.
QStringList SearchCells(const QString& path, const stamina::FileEntry& entry, const QString& pieces) {
    return QStringList{path,
                       pieces,
                       platform::GroupedNumber(entry.Size),
                       SearchDateText(entry.Created),
                       SearchDateText(entry.Modified),
                       SearchDateText(entry.Accessed),
                       QString::fromStdString(stamina::AttributeText(entry.Mode)),
                       QString::number(entry.Size),
                       ""};
}

QString SearchGridFormat() {
    return "<File Name" + QString(85, ' ') + "|^#Splits|>  Size(Bytes)|^           Date Created             " +
           "|^           Date Modified            |^Last Accessed   |^Attribute   |";
}

}  // namespace search

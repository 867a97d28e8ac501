// The plain rules of the file search: the name patterns, the criteria an entry must
// meet (cheap tests first), and the text of a result row.
#pragma once

#include "stamina.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace search {

// Whole-name match ignoring case: "*" any run, "?" one character, "#" one digit,
// "[list]" one of the list (a-z ranges), "[!list]" one not in it.
bool MatchesSearchPattern(const QString& pattern, const QString& name);
// The upper-cased text after the last "." of a name; "." when there is none.
QString SearchExtension(const QString& name);
// A date typed as mm/dd/yyyy inside 1 January 1980 to 31 December 2107, or none.
std::optional<QDate> ParseSearchDate(const QString& text);

struct SearchCriteria {
    // SplitSets: the ".001" of our own sets; PlainSets: the ".001" of other tools' plain sets.
    bool Size = false, SplitSets = false, PlainSets = false, Text = false, Patterns = false, Dates = false,
         ZipMembers = false;
    // Either kind of set: only ".001" files are looked at.
    bool AnySets() const { return SplitSets || PlainSets; }
    // Strictly greater; none when the field does not convert. A negative size is a
    // number like any other: every file is greater than -1.
    std::optional<qint64> MinSize;
    QStringList ActivePatterns;      // the pattern fields that take part
    QDate From, To;
    QString FindText;
    bool MatchCase = false;
    QString MemberPattern;
};

// The active pattern fields: the first when not empty, the second and third when
// neither empty nor "*.*".
QStringList ActivePatterns(const QString& first, const QString& second, const QString& third);

// The tests that need nothing but the name, the type and the size, made while the
// tree is walked: folders, split sets, size, name patterns, archive extensions.
bool PassesCheapTests(const stamina::WalkItem& item, const SearchCriteria& criteria);
// Whether those tests read the size.
bool CheapTestsReadSize(const SearchCriteria& criteria);

// The cells of a result row: path, pieces, size, the three dates, attributes, the raw
// size and an empty last cell.
QStringList SearchCells(const QString& path, const stamina::FileEntry& entry, const QString& pieces);
// "Undetermined" for a date outside 1980 to 2107, else the general date form.
QString SearchDateText(double days);
// The result grid's header.
QString SearchGridFormat();

}  // namespace search

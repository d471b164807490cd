/*
 * Recognises and takes apart report numbers of the form prefix, two year digits, three letters,
 * then the sequence part, and rebuilds them in a padded upper-case form. ReportNumberStart does
 * the checking that IsReportNumber, ReportNumberSequence and SplitReportNumber all rely on.
 * NormalizeReportNumber goes through SplitReportNumber, then pads the sequence with PadNumber.
 */
#include "core/utReportNumbers.h"

namespace {
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsUpperLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Length of the year and type part after the prefix.
constexpr int YearTypeLength = 5;
constexpr int SequenceWidth = 6;
} // namespace

QString ReportNumberPrefix(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (IsDigit(s.at(i))) {
            // The first digit must be the 2nd to 5th character.
            if (i >= 1 && i <= 4)
                return s.left(i);
            return QString();
        }
    }
    return QString();
}

// Returns a 1-based position. For "ABCD24FIR123", the prefix is "ABCD", the rest "24FIR123" passes
// the digit and letter checks, and the result is 4 + 5 + 1 = 10, so the sequence is s.mid(9) =
// "123". A rest shorter than five characters gives -1.
int ReportNumberStart(const QString& s) {
    const QString prefix = ReportNumberPrefix(s);
    if (prefix.isEmpty())
        return -1;
    const QStringView rest = QStringView(s).mid(prefix.size());
    if (rest.size() <= 4)
        return -1;
    if (!IsDigit(rest.at(0)) || !IsDigit(rest.at(1)))
        return -1;
    if (!IsLetter(rest.at(2)) || !IsLetter(rest.at(3)) || !IsLetter(rest.at(4)))
        return -1;
    if (rest.size() == YearTypeLength)
        return 0;
    return int(prefix.size()) + YearTypeLength + 1;
}

bool IsReportNumber(const QString& s) {
    return ReportNumberStart(s) >= 0;
}

QString ReportNumberSequence(const QString& s) {
    const int start = ReportNumberStart(s);
    return start > 0 ? s.mid(start - 1) : QString();
}

bool SplitReportNumber(const QString& s, QString& prefix, QString& year, QString& sequence, QString& type) {
    prefix.clear();
    year.clear();
    sequence.clear();
    type.clear();
    if (!IsReportNumber(s))
        return false;
    prefix = ReportNumberPrefix(s);
    year = s.mid(prefix.size(), 2);
    type = s.mid(prefix.size() + 2, 3);
    sequence = ReportNumberSequence(s);
    return true;
}

QString NormalizeReportNumber(const QString& s) {
    QString prefix, year, sequence, type;
    if (!SplitReportNumber(s, prefix, year, sequence, type))
        return s;
    sequence = PadNumber(sequence.toUpper(), SequenceWidth);
    return (prefix + year + type + sequence).toUpper();
}

// Zeros go after the leading A-to-Z letters. For "123" and width 6 there are no letters, so the
// result is "000123".
QString PadNumber(const QString& s, int width) {
    if (s.size() >= width)
        return s;
    qsizetype letters = 0;
    while (letters < s.size() && IsUpperLetter(s.at(letters)))
        ++letters;
    QString result = s;
    result.insert(letters, QString(width - s.size(), QLatin1Char('0')));
    return result;
}

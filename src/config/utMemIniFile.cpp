/*
 * Parses INI text once into an ordered list of sections, each holding its key/value items in file
 * order plus a case-folded hash index, and answers every look-up from those indexes without
 * touching the disk. FromFile reads the bytes and hands them to FromBytes, which does all the
 * parsing. Every read goes through FindSection, and ReadBool is built on ReadInteger. The file's
 * order of sections and keys is kept only for ReadSection and Sections.
 */
#include "config/utMemIniFile.h"

#include <QFile>

TVhMemIniFile TVhMemIniFile::FromFile(const QString& fileName) {
    TVhMemIniFile result;
    QFile f(fileName);
    // An empty name or a failed open leaves the content empty and FLoaded false, while a readable
    // empty file counts as loaded.
    if (!fileName.isEmpty() && f.open(QIODevice::ReadOnly)) {
        result = FromBytes(f.readAll());
        result.FLoaded = true;
    }
    // Set after the assignment from FromBytes, which would otherwise overwrite it with an empty
    // name; the name is kept even when the open failed.
    result.FFileName = fileName;
    return result;
}

TVhMemIniFile TVhMemIniFile::FromBytes(const QByteArray& bytes) {
    TVhMemIniFile result;
    result.FLoaded = true;
    QByteArray data = bytes;
    // Without this the first line would not begin with '[' after trimming, and the keys of the
    // first section would be dropped as lying before any section.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);

    // Index of the section that receives keys; -1 before the first section
    // and after a broken section line.
    qsizetype current = -1;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = text.mid(pos, end - pos).trimmed();
        // Skip the line break: CRLF, LF or a lone CR.
        pos = end;
        if (pos < n && text.at(pos) == QLatin1Char('\r')) {
            ++pos;
            if (pos < n && text.at(pos) == QLatin1Char('\n'))
                ++pos;
        } else if (pos < n) {
            ++pos; // '\n'
        }

        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0) {
                current = -1;
                continue;
            }
            // The name lies between '[' and the first ']', trimmed, so "[ Main ] x" gives "Main".
            // A section repeated in any case reopens the first one, its keys merge into it, and
            // the first spelling is kept.
            const QString name = line.mid(1, close - 1).trimmed();
            const QString folded = Fold(name);
            auto it = result.FSectionIndex.constFind(folded);
            if (it != result.FSectionIndex.constEnd()) {
                current = it.value();
            } else {
                TSection s;
                s.name = name;
                result.FSections.append(s);
                current = result.FSections.size() - 1;
                result.FSectionIndex.insert(folded, current);
            }
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line starting with '=' has an empty name and is skipped, like a line with no '=' at
        // all.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue;
        TSection& s = result.FSections[current];
        const QString folded = Fold(key);
        // A later duplicate is dropped, so the first value counts.
        if (s.index.contains(folded))
            continue;
        // The value is everything after the first '=', so "ConnStr=a=b;c" gives "a=b;c".
        s.items.append({key, line.mid(eq + 1).trimmed()});
        s.index.insert(folded, s.items.size() - 1);
    }
    return result;
}

const TVhMemIniFile::TSection* TVhMemIniFile::FindSection(const QString& section) const {
    auto it = FSectionIndex.constFind(Fold(section));
    // The pointer refers into FSections and stays valid only while this object is unchanged.
    return it == FSectionIndex.constEnd() ? nullptr : &FSections.at(it.value());
}

bool TVhMemIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool TVhMemIniFile::ValueExists(const QString& section, const QString& key) const {
    const TSection* s = FindSection(section);
    return s && s->index.contains(Fold(key));
}

QString TVhMemIniFile::ReadString(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    const TSection* s = FindSection(section);
    if (!s)
        return defaultValue;
    auto it = s->index.constFind(Fold(key));
    return it == s->index.constEnd() ? defaultValue : s->items.at(it.value()).second;
}

qint64 TVhMemIniFile::ReadInteger(const QString& section, const QString& key, qint64 defaultValue) const {
    const TSection* s = FindSection(section);
    if (!s)
        return defaultValue;
    auto it = s->index.constFind(Fold(key));
    if (it == s->index.constEnd())
        return defaultValue;
    const QString& text = s->items.at(it.value()).second;
    // Decimal digits with an optional sign, nothing else (no blanks inside,
    // no "1.0", no "yes").
    if (text.isEmpty())
        return defaultValue;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone sign is not a number: "-5" passes, while "-" or "+" gives the default.
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')) && text.size() > 1;
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return defaultValue;
    }
    bool ok = false;
    // Digits alone can still overflow qint64, for example a 20-digit value, and then toLongLong
    // fails and the default is returned.
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : defaultValue;
}

bool TVhMemIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Two different defaults tell a non-numeric value from a real 0 or 1.
    const qint64 a = ReadInteger(section, key, 0);
    const qint64 b = ReadInteger(section, key, 1);
    // "yes" gives a=0, b=1, so the default is returned; "0" gives false and "2" gives true.
    if (a != b)
        return defaultValue;
    return a != 0;
}

QStringList TVhMemIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const TSection* s = FindSection(section))
        for (const auto& item : s->items)
            keys << item.first;
    return keys;
}

QStringList TVhMemIniFile::Sections() const {
    QStringList names;
    for (const auto& s : FSections)
        names << s.name;
    return names;
}

#include "core/utSecrets.h"

namespace {

// Blanks around the key's '=' or ':' are any white space, line ends too: a
// connection string's names and values are trimmed of all of them.
bool IsBlank(QChar c) {
    return c.isSpace();
}

bool IsSeparator(QChar c) {
    return c == QLatin1Char('=') || c == QLatin1Char(':');
}

// `text` at `end` (exclusive) ends with `word`, compared without regard to case.
bool EndsWithWord(QStringView text, qsizetype end, QLatin1String word) {
    return end >= word.size() &&
           text.mid(end - word.size(), word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The end (exclusive) of a value that begins at `start`: the next ';', line
// end or end of text, where a ';' or line end inside braces or quotes at the
// start of the value does not count.
qsizetype ValueEnd(QStringView text, qsizetype start) {
    const qsizetype n = text.size();
    qsizetype i = start;
    if (i < n) {
        const QChar open = text[i];
        QChar close;
        if (open == QLatin1Char('{'))
            close = QLatin1Char('}');
        else if (open == QLatin1Char('"') || open == QLatin1Char('\''))
            close = open;
        if (!close.isNull()) {
            const qsizetype closing = text.indexOf(close, i + 1);
            // An unclosed brace or quote hides the rest of the text.
            if (closing < 0)
                return n;
            i = closing + 1;
        }
    }
    while (i < n && text[i] != QLatin1Char(';') && text[i] != QLatin1Char('\n') &&
           text[i] != QLatin1Char('\r'))
        ++i;
    return i;
}

} // namespace

QString MaskSecrets(const QString& text) {
    const QStringView view(text);
    const qsizetype n = view.size();
    QString out;
    qsizetype copied = 0; // text before this index is in `out` already
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsSeparator(view[i]))
            continue;
        // The key before the '=' or ':': blanks, then a word ending in
        // Password or Pwd.
        qsizetype keyEnd = i;
        while (keyEnd > copied && IsBlank(view[keyEnd - 1]))
            --keyEnd;
        if (!EndsWithWord(view, keyEnd, QLatin1String("password")) &&
            !EndsWithWord(view, keyEnd, QLatin1String("pwd")))
            continue;
        qsizetype start = i + 1;
        while (start < n && IsBlank(view[start]))
            ++start;
        const qsizetype end = ValueEnd(view, start);
        if (out.isNull())
            out.reserve(n);
        out += view.mid(copied, start - copied);
        out += QLatin1String(MaskedSecret);
        copied = end;
        i = end > i ? end - 1 : i;
    }
    if (copied == 0)
        return text;
    out += view.mid(copied);
    return out;
}

namespace {

QtMessageHandler g_unmaskedMessageHandler = nullptr;

void MaskingMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_unmaskedMessageHandler)
        g_unmaskedMessageHandler(type, context, MaskSecrets(message));
}

} // namespace

void InstallSecretMaskingMessageHandler() {
    const QtMessageHandler previous = qInstallMessageHandler(MaskingMessageHandler);
    if (previous != MaskingMessageHandler)
        g_unmaskedMessageHandler = previous;
}

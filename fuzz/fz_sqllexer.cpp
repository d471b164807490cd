// The SQL tokenizer keeps every character (joining the tokens gives the text
// back), and the dialects translate any statement without a crash.
#include "core/utErrors.h"
#include "db/VhDialect.h"
#include "db/VhSqlLexer.h"
#include "fzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    const QList<TVhSqlToken> tokens = SqlTokenize(text);
    FuzzCheck(SqlJoin(tokens) == text, "the tokens give the text back", text);
    for (TVhBackend backend : {TVhBackend::SQLite, TVhBackend::PostgreSQL, TVhBackend::SQLServer}) {
        try {
            (void)DialectFor(backend).Translate(text, QStringLiteral("FI"));
        } catch (const Exception&) {
        }
    }
    return 0;
}

// Connection strings: the overlay, the parse of the database layer and the
// masking of secrets, on any text.  The first line is the original, the rest
// the overlay.
#include "config/VarnholtCfg.h"
#include "core/utErrors.h"
#include "core/utSecrets.h"
#include "db/VhBackend.h"
#include "fzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    const QString original = newline < 0 ? text : text.left(newline);
    const QString overlay = newline < 0 ? QString() : text.mid(newline + 1);

    const QString merged = TVarnholtIni::ApplyConnectionStringOverlay(original, overlay);
    // Laying the same overlay over the result again changes nothing when the
    // overlay only writes values: an empty value removes the first item of
    // its name each time, and the reading drops the empty item after a
    // trailing ';' each time.
    bool removes = false;
    for (const QString& item : overlay.split(QLatin1Char(';'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        removes = removes || (eq >= 0 && eq + 1 == item.size());
    }
    if (!removes && !merged.endsWith(QLatin1Char(';')))
        FuzzCheck(TVarnholtIni::ApplyConnectionStringOverlay(merged, overlay) == merged,
                  "the overlay is idempotent", original + QStringLiteral(" | ") + overlay);
    // An empty overlay keeps the original (but a trailing ';').
    QString kept = original;
    if (kept.endsWith(QLatin1Char(';')))
        kept.chop(1);
    FuzzCheck(TVarnholtIni::ApplyConnectionStringOverlay(original, QString()) == kept,
              "an empty overlay keeps the original", original);

    const TVhConnectionString parsed(merged);
    for (const auto& item : parsed.Items())
        FuzzCheck(parsed.Has(item.first), "a parsed name is found again", item.first);
    try {
        (void)BackendFromConnectionString(merged);
    } catch (const Exception&) {
    }

    const QString masked = MaskSecrets(text);
    FuzzCheck(MaskSecrets(masked) == masked, "masking is idempotent", text);
    return 0;
}

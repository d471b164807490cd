// Client-side filter expressions: any text parses or is refused with the
// parser's own error; a parsed expression written back as text parses to the
// same text, and evaluates without a crash against a record.
#include "core/utFilterExpr.h"
#include "fzCommon.h"

#include <QVariantMap>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzText(data, size);
    TFilterExpression expression;
    try {
        expression = TFilterExpression::Parse(text);
    } catch (const EFilterExpressionError&) {
        return 0;
    }
    const QString written = expression.ToText();
    TFilterExpression again;
    try {
        again = TFilterExpression::Parse(written);
    } catch (const EFilterExpressionError& e) {
        FuzzCheck(false, "a written expression parses", written + QStringLiteral(" | ") + e.Message());
    }
    FuzzCheck(again.ToText() == written, "writing is stable", text + QStringLiteral(" | ") + written);
    const QVariantMap record{{QStringLiteral("STATE"), QStringLiteral("OH")},
                             {QStringLiteral("AGE"), 42},
                             {QStringLiteral("HIDE"), 0},
                             {QStringLiteral("NAME"), QVariant()}};
    try {
        (void)expression.Evaluate(record);
    } catch (const Exception&) {
        // An unknown field or a type mismatch is reported, not a crash.
    }
    return 0;
}

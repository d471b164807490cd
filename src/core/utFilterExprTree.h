#pragma once
// The parts of a filter expression shared by its parser (utFilterExprParser.cpp)
// and its evaluator (utFilterExpr.cpp): values, the tree and the program
// that TFilterExpression holds.  Internal to the filter-expression unit.

#include "core/utFilterExpr.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace FilterExprDetail {

enum class TValueKind : quint8 { Null, Bool, Int, Double, String, DateTime };

struct TNumber {
    bool isInt = true;
    qint64 i = 0;
    double d = 0;
};

// A text written in the expression carries its conversions, worked out once
// when parsing, so that comparing it with numbers, booleans or dates costs
// nothing per row.
struct TTextConversions {
    bool numberOk = false;
    TNumber number;
    bool boolOk = false;
    bool boolValue = false;
    bool dateOk = false;
    qint64 date = 0;
};

// One value during evaluation; kept small, as two are made for every
// comparison of every row.  Date-times are local wall-clock milliseconds
// (Julian day * 86400000 + milliseconds of the day), which order like the
// local date-times themselves without any time-zone work per row.
struct TValue {
    TValueKind kind = TValueKind::Null;
    bool b = false;
    TNumber n;     // Int and Double
    qint64 ms = 0; // DateTime
    QString s;
    const TTextConversions* conv = nullptr; // texts of the expression only
};

enum class TNodeKind : quint8 { Literal, Field, Function, Compare, IsNull, IsNotNull, And, Or, Not };
enum class TCompareOp : quint8 { Eq, Ne, Lt, Gt, Le, Ge };
enum class TFunction : quint8 { Trim, LTrim, RTrim, Upper, Lower };

struct TNode {
    TNodeKind kind = TNodeKind::Literal;
    quint8 op = 0; // TCompareOp or TFunction
    // Literal: index of the literal; Field: field slot; Function, IsNull,
    // IsNotNull, Not: the operand node; Compare: left node; And, Or: index of
    // the first child in the children list.
    int a = -1;
    // Compare: right node; And, Or: number of children.
    int b = -1;
    int position = 0;
};

// True for the nodes whose value is a truth (comparisons, IS [NOT] NULL,
// AND, OR, NOT).
bool IsBooleanNode(TNodeKind kind);

struct TFunctionName {
    const char* name;
    TFunction function;
};
inline constexpr TFunctionName FunctionNames[] = {{"TRIM", TFunction::Trim},
                                                  {"LTRIM", TFunction::LTrim},
                                                  {"RTRIM", TFunction::RTrim},
                                                  {"UPPER", TFunction::Upper},
                                                  {"LOWER", TFunction::Lower}};

const char* OpText(TCompareOp op);
const char* FunctionText(TFunction f);

// The conversions of a text of the expression (number, boolean, date).
TTextConversions ConvertText(const QString& s);
// A number as the expression writes it.
QString NumberText(const TNumber& n);
// A value as text (dates in ISO form).
QString TextOf(const TValue& v);

} // namespace FilterExprDetail

using namespace FilterExprDetail;

struct TFilterProgram {
    QString text;
    std::vector<FilterExprDetail::TNode> nodes;
    std::vector<int> children;
    std::vector<FilterExprDetail::TValue> literals;
    std::vector<FilterExprDetail::TTextConversions> conversions; // literal -> conversions of a text literal
    QStringList fields;                                          // field slot -> name as first written
    QList<int> fieldPositions;                                   // field slot -> position of the first use
    int root = -1;                                               // -1: empty expression
};

namespace FilterExprDetail {

// Parses program.text into the program's tree; raises EFilterExpressionError.
void ParseFilterProgram(TFilterProgram& program);
// Node n of the program written back as expression text.
QString WriteFilterNode(const TFilterProgram& program, int n);

} // namespace FilterExprDetail

// Fields and parameters of the data sets, and the conversion of their values.

#include "db/VhFieldValues.h"

#include "core/utDateFormat.h"

#include <QIODevice>
#include <algorithm>
#include <limits>

namespace {

// Only the ASCII digits 0 to 9 count; any other character, other Unicode digits included, gives
// -1.
inline int digit(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') ? int(u - '0') : -1;
}

// Reads count characters from position from as one decimal number, e.g. "2024" gives 2024; any
// non-digit makes the whole result -1. The caller must have checked that from + count lies within
// s.
int digits(QStringView s, int from, int count) {
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const int d = digit(s[i]);
        if (d < 0)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// Builds the message from the value's own text, e.g. "'abc' is not a valid integer value", so an
// empty or null value shows as ''.
[[noreturn]] void raiseConvert(const QVariant& value, const char* what) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(value.toString(), QLatin1String(what)));
}

} // namespace

// ===========================================================================
// Values

void VhTrimRightBlanks(QString& s) {
    // Only the space character is removed; tabs and other white space stay. The string is left
    // untouched when nothing trails.
    int n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    if (n != s.size())
        s.truncate(n);
}

bool VhParseIsoParts(QStringView s, TVhIsoParts& p) {
    // Positions are fixed: four year digits, dashes at 4 and 7, two digits each for month and day.
    // Range checks are left to VhPartsToDateTime.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    p.y = digits(s, 0, 4);
    p.mo = digits(s, 5, 2);
    p.d = digits(s, 8, 2);
    if (p.y < 0 || p.mo < 0 || p.d < 0)
        return false;
    // The time parts are reset so that a date-only text gives midnight, and fractions are summed
    // into ms from zero.
    p.h = p.mi = p.sec = p.ms = 0;
    if (s.size() > 10) {
        // A time needs the separator at 10 (space or 'T'), at least 16 characters for HH:mm and a
        // colon at 13.
        if ((s[10] != u' ' && s[10] != u'T') || s.size() < 16 || s[13] != u':')
            return false;
        p.h = digits(s, 11, 2);
        p.mi = digits(s, 14, 2);
        if (p.h < 0 || p.mi < 0)
            return false;
        // i marks the end of the text read so far; anything left after it, such as a trailing zone
        // or a stray character, makes the text invalid.
        int i = 16;
        if (s.size() >= 19 && s[16] == u':') {
            p.sec = digits(s, 17, 2);
            if (p.sec < 0)
                return false;
            i = 19;
            // Fraction digits are weighted 100, 10, 1 and then 0, so ".5" gives 500 ms and ".1234"
            // gives 123 ms; digits past the third are read but add nothing.
            if (s.size() > 19 && s[19] == u'.') {
                int scale = 100;
                for (i = 20; i < s.size() && digit(s[i]) >= 0; ++i) {
                    p.ms += digit(s[i]) * scale;
                    scale /= 10;
                }
            }
        }
        if (i != s.size())
            return false;
    }
    return true;
}

bool VhPartsToDateTime(const TVhIsoParts& p, QDateTime& out) {
    // Out-of-range parts such as month 13, 30 February or hour 24 make QDate or QTime invalid, and
    // out is then left as it was.
    const QDate date(p.y, p.mo, p.d);
    const QTime time(p.h, p.mi, p.sec, p.ms);
    if (!date.isValid() || !time.isValid())
        return false;
    // The result is in local time, as QDateTime(date, time) builds it.
    out = QDateTime(date, time);
    return true;
}

bool VhParseIsoDateTime(QStringView s, QDateTime& out) {
    TVhIsoParts p;
    return VhParseIsoParts(s, p) && VhPartsToDateTime(p, out);
}

// The forms are tried in order: the strict ISO parser, the short date-and-time format, the short
// date format (at midnight), then Qt's ISO reader for ISO forms the strict parser refuses, such as
// one with a zone offset. ok turns false only when all four fail.
QDateTime VhTextToDateTime(const QString& text, bool& ok) {
    const QString t = text.trimmed();
    QDateTime dt;
    ok = true;
    if (VhParseIsoDateTime(t, dt))
        return dt;
    dt = ParseShortDateTime(t);
    if (dt.isValid())
        return dt;
    const QDate d = ParseShortDate(t);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    ok = false;
    return QDateTime();
}

bool VhTextToBool(const QString& text, bool& ok) {
    // After the words, any number is read, so "0" and "0.0" are false and "2" is true. Empty text
    // is neither a word nor a number and sets ok to false.
    const QString t = text.trimmed().toUpper();
    ok = true;
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES") ||
        t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("NO") ||
        t == QLatin1String("N"))
        return false;
    bool num = false;
    const double d = t.toDouble(&num);
    if (num)
        return d != 0;
    ok = false;
    return false;
}

// Bool is not counted as numeric, so the callers test it first on their own; the char types are
// counted as numbers.
bool VhIsNumericType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QString VhDisplayText(const QVariant& v, TVhFieldType type) {
    // Null and invalid values both show as empty text, whatever the field type.
    if (v.isNull() || !v.isValid())
        return QString();
    switch (type) {
    case TVhFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TVhFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return v.toString();
        // Exactly 00:00:00.000 shows as a date only, so a stored midnight cannot be told from a
        // date; 00:00:00.001 shows with its time.
        if (dt.time() == QTime(0, 0))
            return FormatShortDate(dt.date());
        return FormatShortDateTime(dt);
    }
    case TVhFieldType::Float:
        // Fifteen significant digits with 'g' drop trailing zeros and the binary noise of sums:
        // 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        // For other field types the variant's own type decides, so a bool or date held in such a
        // field still shows like a Boolean or DateTime field.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.typeId() == QMetaType::QDateTime)
            return VhDisplayText(v, TVhFieldType::DateTime);
        return v.toString();
    }
}

// SmallInt is stored as int, like Integer. Unknown gives an invalid QMetaType, which BindValue
// replaces with a string null.
QMetaType VhMetaTypeOf(TVhFieldType type) {
    switch (type) {
    case TVhFieldType::String:
    case TVhFieldType::Memo:
        return QMetaType::fromType<QString>();
    case TVhFieldType::Integer:
    case TVhFieldType::SmallInt:
        return QMetaType::fromType<int>();
    case TVhFieldType::BigInt:
        return QMetaType::fromType<qlonglong>();
    case TVhFieldType::Boolean:
        return QMetaType::fromType<bool>();
    case TVhFieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case TVhFieldType::Float:
        return QMetaType::fromType<double>();
    case TVhFieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    case TVhFieldType::Unknown:
        break;
    }
    return QMetaType();
}

bool VhSameValue(const QVariant& a, const QVariant& b) {
    // Null and invalid count alike; a null value equals only another null one.
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    // Values of the same type use operator==. Values of different types go through
    // QVariant::compare, so int 1 and double 1.0 are equal, and types that cannot be compared give
    // Unordered, which counts as different.
    if (a.typeId() == b.typeId())
        return a == b;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

// Any value outside the listed ones gives an empty name.
QString FieldTypeName(TVhFieldType type) {
    switch (type) {
    case TVhFieldType::Unknown:
        return QStringLiteral("Unknown");
    case TVhFieldType::String:
        return QStringLiteral("String");
    case TVhFieldType::Memo:
        return QStringLiteral("Memo");
    case TVhFieldType::Integer:
        return QStringLiteral("Integer");
    case TVhFieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case TVhFieldType::BigInt:
        return QStringLiteral("BigInt");
    case TVhFieldType::Boolean:
        return QStringLiteral("Boolean");
    case TVhFieldType::DateTime:
        return QStringLiteral("DateTime");
    case TVhFieldType::Float:
        return QStringLiteral("Float");
    case TVhFieldType::Blob:
        return QStringLiteral("Blob");
    }
    return QString();
}

QString DataSetStateName(TVhDataSetState state) {
    switch (state) {
    case TVhDataSetState::Inactive:
        return QStringLiteral("Inactive");
    case TVhDataSetState::Browse:
        return QStringLiteral("Browse");
    case TVhDataSetState::Edit:
        return QStringLiteral("Edit");
    case TVhDataSetState::Insert:
        return QStringLiteral("Insert");
    case TVhDataSetState::CalcFields:
        return QStringLiteral("CalcFields");
    }
    return QString();
}

// ===========================================================================
// TVhField

TVhCustomDataSet* TVhField::LookupDataSet() const {
    return FLookupDataSet;
}

// The label is always stored; DataChanged is sent only while the set is open and its controls are
// enabled.
void TVhField::SetDisplayLabel(const QString& label) {
    FDisplayLabel = label;
    if (FDataSet && FDataSet->Active() && !FDataSet->ControlsDisabled())
        emit FDataSet->DataChanged();
}

// The change is wrapped in ResetStarted and ResetFinished while the set is open, so that views
// rebuild their columns; setting the same value does nothing.
void TVhField::SetVisible(bool visible) {
    if (FVisible == visible)
        return;
    const bool active = FDataSet && FDataSet->Active();
    if (active)
        FDataSet->ResetStarted();
    FVisible = visible;
    if (active)
        FDataSet->ResetFinished();
}

// The value is taken from the data set's active record through ActiveValue, so FDataSet must be
// set before any As* call.
const QVariant& TVhField::Value() const {
    return FDataSet->ActiveValue(*this);
}

// String and Memo values come back as stored; other types are formatted as DisplayText does, e.g.
// a Boolean as "True".
QString TVhField::AsString() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QString();
    if (FDataType == TVhFieldType::String || FDataType == TVhFieldType::Memo)
        return v.toString();
    return VhDisplayText(v, FDataType);
}

// The range is checked after the 64-bit read, so 3000000000 raises a convert error instead of
// wrapping.
int TVhField::AsInteger() const {
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        raiseConvert(Value(), "integer value");
    return int(v);
}

// Null gives 0, bool gives 0 or 1, and floating values are rounded with qRound64 (2.5 gives 3).
// Text is trimmed and must be a whole number; "12.0" raises.
qint64 TVhField::AsLargeInt() const {
    const QVariant& v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (VhIsNumericType(v.typeId())) {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return qRound64(v.toDouble());
        return v.toLongLong();
    }
    bool ok = false;
    const qint64 r = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        raiseConvert(v, "integer value");
    return r;
}

// Null is false and numbers are true when non-zero; text follows VhTextToBool and raises when it
// is neither word nor number.
bool TVhField::AsBoolean() const {
    const QVariant& v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (VhIsNumericType(v.typeId()))
        return v.toDouble() != 0;
    bool ok = false;
    const bool r = VhTextToBool(v.toString(), ok);
    if (!ok)
        raiseConvert(v, "boolean value");
    return r;
}

// A QDate becomes midnight of that day; text is read in any form VhTextToDateTime accepts, or
// raises.
QDateTime TVhField::AsDateTime() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    bool ok = false;
    const QDateTime r = VhTextToDateTime(v.toString(), ok);
    if (!ok)
        raiseConvert(v, "date and time");
    return r;
}

// Conversion mirrors AsLargeInt without rounding; text must parse fully as a double.
double TVhField::AsFloat() const {
    const QVariant& v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (VhIsNumericType(v.typeId()))
        return v.toDouble();
    bool ok = false;
    const double r = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        raiseConvert(v, "floating point value");
    return r;
}

// Values that are not byte arrays are written as the UTF-8 of their text.
QByteArray TVhField::AsBytes() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

QString TVhField::DisplayText() const {
    return VhDisplayText(Value(), FDataType);
}

// The saved value is used only for data fields in Edit whose column has an entry in FOldValues. In
// Insert there is no old value, so the result is null; in every other case the current value is
// returned.
QVariant TVhField::OldValue() const {
    if (FKind == TVhFieldKind::Data && FDataSet->State() == TVhDataSetState::Edit &&
        size_t(FColumn) < FDataSet->FOldValues.size())
        return FDataSet->FOldValues[size_t(FColumn)];
    if (FDataSet->State() == TVhDataSetState::Insert)
        return QVariant();
    return Value();
}

// A short write raises an error naming the data set, the field and the device's error text.
void TVhField::SaveToStream(QIODevice& stream) const {
    const QByteArray bytes = AsBytes();
    if (stream.write(bytes) != bytes.size())
        throw EDatabaseError(QStringLiteral("%1: Cannot write field '%2' to the stream: %3")
                                 .arg(FDataSet->Name(), FFieldName, stream.errorString()));
}

void TVhField::SetValue(const QVariant& value) {
    // Setting goes through the data set, which owns the record buffer.
    FDataSet->SetFieldValue(*this, value);
}

void TVhField::SetAsString(const QString& value) {
    SetValue(QVariant(value));
}

// Converts a value to the stored form of a field type; null and invalid values stay null for every
// type, and fieldName is not used.
QVariant TVhField::ConvertValue(const QVariant& value, TVhFieldType type, int size,
                                const QString& fieldName) {
    Q_UNUSED(fieldName);
    if (!value.isValid() || value.isNull())
        return QVariant();
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    switch (type) {
    case TVhFieldType::String:
    case TVhFieldType::Memo: {
        // A bool becomes "True" or "False", as it is shown. Only String is cut to size ("abcdefg"
        // at size 5 gives "abcde"); Memo and a size of 0 keep the full text.
        QString s = id == QMetaType::Bool
                        ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                        : value.toString();
        if (type == TVhFieldType::String && size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    case TVhFieldType::Integer:
    case TVhFieldType::SmallInt:
    case TVhFieldType::BigInt: {
        qint64 r = 0;
        if (id == QMetaType::Bool) {
            r = value.toBool() ? 1 : 0;
        } else if (VhIsNumericType(id)) {
            r = (id == QMetaType::Double || id == QMetaType::Float) ? qRound64(value.toDouble())
                                                                    : value.toLongLong();
        } else {
            // Blank text becomes null rather than an error, so an emptied edit clears an integer
            // field.
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            r = t.toLongLong(&ok);
            if (!ok)
                raiseConvert(value, "integer value");
        }
        // BigInt keeps all 64 bits; Integer and SmallInt must fit an int, and SmallInt is not
        // narrowed further.
        if (type == TVhFieldType::BigInt)
            return QVariant(qlonglong(r));
        if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
            raiseConvert(value, "integer value");
        return QVariant(int(r));
    }
    case TVhFieldType::Boolean: {
        if (id == QMetaType::Bool)
            return value.toBool();
        if (VhIsNumericType(id))
            return value.toDouble() != 0;
        // Only blank text becomes null; a value of another type goes through its text and raises
        // if that is neither word nor number.
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const bool b = VhTextToBool(value.toString(), ok);
        if (!ok)
            raiseConvert(value, "boolean value");
        return b;
    }
    case TVhFieldType::DateTime: {
        // A QDateTime is passed through unchanged and a QDate becomes midnight.
        if (id == QMetaType::QDateTime)
            return value;
        if (id == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const QDateTime dt = VhTextToDateTime(value.toString(), ok);
        if (!ok)
            raiseConvert(value, "date and time");
        return dt;
    }
    case TVhFieldType::Float: {
        if (id == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (VhIsNumericType(id))
            return value.toDouble();
        // Blank text becomes null; other text must parse fully as a double.
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            raiseConvert(value, "floating point value");
        return d;
    }
    // Byte arrays are kept; any other value becomes the UTF-8 of its text.
    case TVhFieldType::Blob:
        if (id == QMetaType::QByteArray)
            return value;
        return value.toString().toUtf8();
    case TVhFieldType::Unknown:
        break;
    }
    // Unknown leaves the value as it is.
    return value;
}

// ===========================================================================
// Parameters

QString TVhParam::AsString() const {
    // A bool shows as "True" or "False", like field values.
    if (FValue.isNull())
        return QString();
    if (FValue.typeId() == QMetaType::Bool)
        return FValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return FValue.toString();
}

void TVhParam::SetAsString(const QString& v) {
    // The type is taken from the first typed assignment only while it is Unknown; a declared type
    // is kept, and the value is stored without conversion to it.
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::String;
    FValue = v;
}

void TVhParam::SetAsInteger(int v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::Integer;
    FValue = v;
}

bool TVhParam::AsBoolean() const {
    if (FValue.isNull())
        return false;
    // Numbers and bools are true when non-zero. For text a failed read is not reported and gives
    // false.
    if (FValue.typeId() == QMetaType::Bool || VhIsNumericType(FValue.typeId()))
        return FValue.toDouble() != 0 || FValue.toBool();
    bool ok = false;
    return VhTextToBool(FValue.toString(), ok);
}

void TVhParam::SetAsBoolean(bool v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::Boolean;
    FValue = v;
}

QDateTime TVhParam::AsDateTime() const {
    if (FValue.isNull())
        return QDateTime();
    if (FValue.typeId() == QMetaType::QDateTime)
        return FValue.toDateTime();
    if (FValue.typeId() == QMetaType::QDate)
        return QDateTime(FValue.toDate(), QTime(0, 0));
    bool ok = false;
    // Text that cannot be read gives an invalid QDateTime instead of raising, unlike
    // TVhField::AsDateTime.
    return VhTextToDateTime(FValue.toString(), ok);
}

void TVhParam::SetAsDateTime(const QDateTime& v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::DateTime;
    // An invalid date and time is stored as null, so BindValue binds it as a typed null.
    FValue = v.isValid() ? QVariant(v) : QVariant();
}

void TVhParam::SetAsFloat(double v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::Float;
    FValue = v;
}

QVariant TVhParam::BindValue() const {
    // A null is bound with the declared type's meta type, so the driver gets a typed null; for
    // Unknown it is bound as a null string.
    if (FValue.isNull() || !FValue.isValid()) {
        const QMetaType mt = VhMetaTypeOf(FDataType);
        return mt.isValid() ? QVariant(mt) : QVariant(QMetaType::fromType<QString>());
    }
    return FValue;
}

TVhParam* TVhParams::FindParam(const QString& name) const {
    QString n = name;
    // One leading ':' or '@' is dropped, so ":Name", "@name" and "NAME" all find the same
    // parameter; the first match wins.
    if (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')))
        n = n.mid(1);
    for (const auto& p : FItems)
        if (p->Name().compare(n, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TVhParam& TVhParams::ParamByName(const QString& name) const {
    if (TVhParam* p = FindParam(name))
        return *p;
    // The owner's name, when the callback gives one, prefixes the message as "Owner: ".
    const QString owner = FOwnerName ? FOwnerName() : QString();
    throw EDatabaseError((owner.isEmpty() ? QString() : owner + QStringLiteral(": ")) +
                         QStringLiteral("Parameter '%1' not found.").arg(name));
}

TVhParam& TVhParams::CreateParam(TVhFieldType type, const QString& name, TVhParamDirection direction,
                                 int size) {
    // No check for an existing name is made; with duplicates, FindParam returns the earlier one.
    FItems.push_back(std::make_unique<TVhParam>(name, type, direction, size));
    return *FItems.back();
}

// Rebuilds the list in the order of names. A matching parameter (case-insensitive) is moved over
// with its value and type, any other name gets a new parameter, and unnamed ones are destroyed:
// [A, B] with names [b, C] gives [B, new C].
void TVhParams::SetNames(const QStringList& names) {
    std::vector<std::unique_ptr<TVhParam>> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        auto it = std::find_if(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TVhParam>& p) {
            // A parameter already moved leaves a null pointer behind, so a name given twice gets a
            // new, empty parameter the second time.
            return p && p->Name().compare(n, Qt::CaseInsensitive) == 0;
        });
        if (it != FItems.end())
            next.push_back(std::move(*it));
        else
            next.push_back(std::make_unique<TVhParam>(n));
    }
    FItems = std::move(next);
}

QVariantMap TVhParams::ValueMap() const {
    QVariantMap m;
    // The map's keys are case-sensitive, and a later parameter with the same name overwrites an
    // earlier one. BindValue keeps nulls typed.
    for (const auto& p : FItems)
        m.insert(p->Name(), p->BindValue());
    return m;
}

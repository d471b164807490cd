#include "db/VhDataSet.h"

#include "core/utDateFormat.h"
#include "db/VhBackend.h"
#include "db/VhRecordLock.h"
#include "db/VhSQLDatabase.h"
#include "db/VhSchema.h"

#include <QIODevice>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int kChunkRows = 1024;

const QVariant& nullVariant() {
    static const QVariant v;
    return v;
}

void trimRightBlanks(QString& s) {
    int n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    if (n != s.size())
        s.truncate(n);
}

inline int digit(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') ? int(u - '0') : -1;
}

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

struct TIsoParts {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    bool Midnight() const { return h == 0 && mi == 0 && sec == 0 && ms == 0; }
};

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss[.zzz]" (or with 'T').
bool parseIsoParts(QStringView s, TIsoParts& p) {
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return false;
    p.y = digits(s, 0, 4);
    p.mo = digits(s, 5, 2);
    p.d = digits(s, 8, 2);
    if (p.y < 0 || p.mo < 0 || p.d < 0)
        return false;
    p.h = p.mi = p.sec = p.ms = 0;
    if (s.size() > 10) {
        if ((s[10] != u' ' && s[10] != u'T') || s.size() < 16 || s[13] != u':')
            return false;
        p.h = digits(s, 11, 2);
        p.mi = digits(s, 14, 2);
        if (p.h < 0 || p.mi < 0)
            return false;
        int i = 16;
        if (s.size() >= 19 && s[16] == u':') {
            p.sec = digits(s, 17, 2);
            if (p.sec < 0)
                return false;
            i = 19;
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

bool partsToDateTime(const TIsoParts& p, QDateTime& out) {
    const QDate date(p.y, p.mo, p.d);
    const QTime time(p.h, p.mi, p.sec, p.ms);
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time);
    return true;
}

bool parseIsoDateTime(QStringView s, QDateTime& out) {
    TIsoParts p;
    return parseIsoParts(s, p) && partsToDateTime(p, out);
}

QDateTime textToDateTime(const QString& text, bool& ok) {
    const QString t = text.trimmed();
    QDateTime dt;
    ok = true;
    if (parseIsoDateTime(t, dt))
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

bool textToBool(const QString& text, bool& ok) {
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

bool isNumericType(int typeId) {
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

QString displayText(const QVariant& v, TVhFieldType type) {
    if (v.isNull() || !v.isValid())
        return QString();
    switch (type) {
    case TVhFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TVhFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return v.toString();
        if (dt.time() == QTime(0, 0))
            return FormatShortDate(dt.date());
        return FormatShortDateTime(dt);
    }
    case TVhFieldType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (v.typeId() == QMetaType::QDateTime)
            return displayText(v, TVhFieldType::DateTime);
        return v.toString();
    }
}

QMetaType metaTypeOf(TVhFieldType type) {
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

// The field type for a column type declared in SQLite ("VARCHAR(40)").
TVhFieldType typeFromDeclared(const QString& declared, int& size) {
    size = 0;
    QString t = declared.trimmed().toUpper();
    const int open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        const int close = t.indexOf(QLatin1Char(')'), open);
        const QString inside = t.mid(open + 1, close < 0 ? -1 : close - open - 1);
        size = inside.section(QLatin1Char(','), 0, 0).trimmed().toInt();
        t = t.left(open).trimmed();
    }
    if (t.isEmpty())
        return TVhFieldType::Unknown;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return TVhFieldType::Boolean;
    if (t.contains(QLatin1String("CHAR")))
        return TVhFieldType::String;
    if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB"))) {
        size = 0;
        return TVhFieldType::Memo;
    }
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) {
        size = 0;
        return TVhFieldType::DateTime;
    }
    size = 0;
    if (t.contains(QLatin1String("BIGINT")))
        return TVhFieldType::BigInt;
    if (t.contains(QLatin1String("SMALLINT")) || t.contains(QLatin1String("TINYINT")))
        return TVhFieldType::SmallInt;
    if (t.contains(QLatin1String("INT")))
        return TVhFieldType::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("NUMERIC")) ||
        t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("MONEY")))
        return TVhFieldType::Float;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("BINARY")) ||
        t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("BYTEA")))
        return TVhFieldType::Blob;
    return TVhFieldType::Unknown;
}

// The field type for a column as the Qt driver describes it.
TVhFieldType typeFromDriver(const QSqlField& f, int& size) {
    size = 0;
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return TVhFieldType::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TVhFieldType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return TVhFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return TVhFieldType::BigInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TVhFieldType::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TVhFieldType::DateTime;
    case QMetaType::QByteArray:
        return TVhFieldType::Blob;
    case QMetaType::QString:
        size = f.length() > 0 && f.length() < 1000000 ? f.length() : 0;
        return TVhFieldType::String;
    default:
        return TVhFieldType::Unknown;
    }
}

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    if (a.typeId() == b.typeId())
        return a == b;
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent;
}

[[noreturn]] void raiseConvert(const QVariant& value, const char* what) {
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(value.toString(), QLatin1String(what)));
}

} // namespace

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

void TVhField::SetDisplayLabel(const QString& label) {
    FDisplayLabel = label;
    if (FDataSet && FDataSet->Active() && !FDataSet->ControlsDisabled())
        emit FDataSet->DataChanged();
}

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

const QVariant& TVhField::Value() const {
    return FDataSet->ActiveValue(*this);
}

QString TVhField::AsString() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QString();
    if (FDataType == TVhFieldType::String || FDataType == TVhFieldType::Memo)
        return v.toString();
    return displayText(v, FDataType);
}

int TVhField::AsInteger() const {
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        raiseConvert(Value(), "integer value");
    return int(v);
}

qint64 TVhField::AsLargeInt() const {
    const QVariant& v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumericType(v.typeId())) {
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

bool TVhField::AsBoolean() const {
    const QVariant& v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumericType(v.typeId()))
        return v.toDouble() != 0;
    bool ok = false;
    const bool r = textToBool(v.toString(), ok);
    if (!ok)
        raiseConvert(v, "boolean value");
    return r;
}

QDateTime TVhField::AsDateTime() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    bool ok = false;
    const QDateTime r = textToDateTime(v.toString(), ok);
    if (!ok)
        raiseConvert(v, "date and time");
    return r;
}

double TVhField::AsFloat() const {
    const QVariant& v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isNumericType(v.typeId()))
        return v.toDouble();
    bool ok = false;
    const double r = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        raiseConvert(v, "floating point value");
    return r;
}

QByteArray TVhField::AsBytes() const {
    const QVariant& v = Value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

QString TVhField::DisplayText() const {
    return displayText(Value(), FDataType);
}

QVariant TVhField::OldValue() const {
    if (FKind == TVhFieldKind::Data && FDataSet->State() == TVhDataSetState::Edit &&
        size_t(FColumn) < FDataSet->FOldValues.size())
        return FDataSet->FOldValues[size_t(FColumn)];
    if (FDataSet->State() == TVhDataSetState::Insert)
        return QVariant();
    return Value();
}

void TVhField::SaveToStream(QIODevice& stream) const {
    const QByteArray bytes = AsBytes();
    if (stream.write(bytes) != bytes.size())
        throw EDatabaseError(QStringLiteral("%1: Cannot write field '%2' to the stream: %3")
                                 .arg(FDataSet->Name(), FFieldName, stream.errorString()));
}

void TVhField::SetValue(const QVariant& value) {
    FDataSet->SetFieldValue(*this, value);
}

void TVhField::SetAsString(const QString& value) {
    SetValue(QVariant(value));
}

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
        } else if (isNumericType(id)) {
            r = (id == QMetaType::Double || id == QMetaType::Float) ? qRound64(value.toDouble())
                                                                    : value.toLongLong();
        } else {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            r = t.toLongLong(&ok);
            if (!ok)
                raiseConvert(value, "integer value");
        }
        if (type == TVhFieldType::BigInt)
            return QVariant(qlonglong(r));
        if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
            raiseConvert(value, "integer value");
        return QVariant(int(r));
    }
    case TVhFieldType::Boolean: {
        if (id == QMetaType::Bool)
            return value.toBool();
        if (isNumericType(id))
            return value.toDouble() != 0;
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const bool b = textToBool(value.toString(), ok);
        if (!ok)
            raiseConvert(value, "boolean value");
        return b;
    }
    case TVhFieldType::DateTime: {
        if (id == QMetaType::QDateTime)
            return value;
        if (id == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (isText && value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const QDateTime dt = textToDateTime(value.toString(), ok);
        if (!ok)
            raiseConvert(value, "date and time");
        return dt;
    }
    case TVhFieldType::Float: {
        if (id == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (isNumericType(id))
            return value.toDouble();
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            raiseConvert(value, "floating point value");
        return d;
    }
    case TVhFieldType::Blob:
        if (id == QMetaType::QByteArray)
            return value;
        return value.toString().toUtf8();
    case TVhFieldType::Unknown:
        break;
    }
    return value;
}

// ===========================================================================
// Parameters

QString TVhParam::AsString() const {
    if (FValue.isNull())
        return QString();
    if (FValue.typeId() == QMetaType::Bool)
        return FValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return FValue.toString();
}

void TVhParam::SetAsString(const QString& v) {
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
    if (FValue.typeId() == QMetaType::Bool || isNumericType(FValue.typeId()))
        return FValue.toDouble() != 0 || FValue.toBool();
    bool ok = false;
    return textToBool(FValue.toString(), ok);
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
    return textToDateTime(FValue.toString(), ok);
}

void TVhParam::SetAsDateTime(const QDateTime& v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::DateTime;
    FValue = v.isValid() ? QVariant(v) : QVariant();
}

void TVhParam::SetAsFloat(double v) {
    if (FDataType == TVhFieldType::Unknown)
        FDataType = TVhFieldType::Float;
    FValue = v;
}

QVariant TVhParam::BindValue() const {
    if (FValue.isNull() || !FValue.isValid()) {
        const QMetaType mt = metaTypeOf(FDataType);
        return mt.isValid() ? QVariant(mt) : QVariant(QMetaType::fromType<QString>());
    }
    return FValue;
}

TVhParam* TVhParams::FindParam(const QString& name) const {
    QString n = name;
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
    const QString owner = FOwnerName ? FOwnerName() : QString();
    throw EDatabaseError((owner.isEmpty() ? QString() : owner + QStringLiteral(": ")) +
                         QStringLiteral("Parameter '%1' not found.").arg(name));
}

TVhParam& TVhParams::CreateParam(TVhFieldType type, const QString& name, TVhParamDirection direction,
                                 int size) {
    FItems.push_back(std::make_unique<TVhParam>(name, type, direction, size));
    return *FItems.back();
}

void TVhParams::SetNames(const QStringList& names) {
    std::vector<std::unique_ptr<TVhParam>> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        auto it = std::find_if(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TVhParam>& p) {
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
    for (const auto& p : FItems)
        m.insert(p->Name(), p->BindValue());
    return m;
}

// ===========================================================================
// The data set: buffer and metadata

struct TVhCustomDataSet::TConverter {
    enum Kind : unsigned char { AsIs, String, Text, Integer, BigInt, Boolean, DateTime, Float, Bytes };
    Kind kind = AsIs;
    bool trim = false;
    QString lastText; // DateTime: the last text converted, and its value
    QVariant lastValue;
    // String: the last distinct values of a column with few different
    // values (codes, states, cities) are shared by the rows that hold them,
    // so the buffer keeps one copy.  Columns where this rarely helps stop
    // trying after a while.
    static constexpr int kRecent = 4;
    QString recent[kRecent];
    int next = 0;
    int tried = 0;
    int shared = 0;
    bool share = true;
};

TVhCustomDataSet::TVhCustomDataSet(QObject* owner) : QObject(owner), FParams([this] { return Name(); }) {}

TVhCustomDataSet::~TVhCustomDataSet() {
    FreeRows();
    if (FConnection)
        FConnection->UnregisterDataSet(this);
}

QString TVhCustomDataSet::Name() const {
    return objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
}

void TVhCustomDataSet::DatabaseError(const QString& message) const {
    throw EDatabaseError(Name() + QStringLiteral(": ") + message);
}

void TVhCustomDataSet::RaiseWithName(const EDatabaseError& e) const {
    const QString prefix = Name() + QStringLiteral(": ");
    if (e.Message().startsWith(prefix))
        throw EDatabaseError(e.Message(), e.NativeCode());
    throw EDatabaseError(prefix + e.Message(), e.NativeCode());
}

TVhSQLDatabase* TVhCustomDataSet::Connection() const {
    return FConnection;
}

void TVhCustomDataSet::SetConnection(TVhSQLDatabase* connection) {
    if (connection == FConnection)
        return;
    if (Active())
        Close();
    if (FConnection)
        FConnection->UnregisterDataSet(this);
    FConnection = connection;
    // The cached update columns were those of the other database's table.
    FUpdateColumnsKey.clear();
}

TVhConnection& TVhCustomDataSet::RawConnection() const {
    if (!FConnection)
        DatabaseError(QStringLiteral("The data set has no connection."));
    try {
        return FConnection->Connection();
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
}

QSqlQuery TVhCustomDataSet::ExecStatement(const QString& sql, const QVariantMap& params) {
    TVhConnection& c = RawConnection();
    try {
        return c.Exec(sql, params);
    } catch (const EDatabaseError& e) {
        RaiseWithName(e);
    }
}

QSqlQuery TVhCustomDataSet::ExecuteSelect(TVhConnection&, const QString& statement,
                                          const QVariantMap& params) {
    return ExecStatement(statement, params);
}

TVhSqlTableRef TVhCustomDataSet::ResolveUpdateTable() const {
    return SqlUpdateTable(SelectStatement());
}

QString TVhCustomDataSet::UpdatingTable() const {
    if (Active())
        return FUpdateTable.name;
    return ResolveUpdateTable().name;
}

QVariant* TVhCustomDataSet::Row(int slot) const {
    return FChunks[size_t(slot / kChunkRows)] + size_t(slot % kChunkRows) * size_t(FColumns);
}

// A new row; its values are constructed by the caller when `construct` is
// false (the fetch builds them in place from the query).
int TVhCustomDataSet::NewSlot(bool construct) {
    if (FSlotCount % kChunkRows == 0) {
        const size_t bytes = sizeof(QVariant) * size_t(kChunkRows) * size_t(qMax(FColumns, 1));
        FChunks.push_back(static_cast<QVariant*>(::operator new(bytes)));
    }
    FCalcValid.push_back(0);
    const int slot = FSlotCount++;
    if (construct) {
        QVariant* row = Row(slot);
        for (int c = 0; c < FColumns; ++c)
            new (row + c) QVariant();
    }
    return slot;
}

void TVhCustomDataSet::FreeRows() {
    for (int slot = 0; slot < FSlotCount; ++slot) {
        QVariant* row = Row(slot);
        for (int c = 0; c < FColumns; ++c)
            row[c].~QVariant();
    }
    for (QVariant* chunk : FChunks)
        ::operator delete(chunk);
    FChunks.clear();
    FSlotCount = 0;
    FCalcValid.clear();
}

void TVhCustomDataSet::ClearBuffer() {
    FreeRows();
    FRows.clear();
    FView.clear();
    FPos = -1;
    FSlot = -1;
    FCur = nullptr;
    FBof = FEof = true;
    FOldValues.clear();
    FAssigned.clear();
    ++FGeneration;
}

// Converts a fetched value (not null) to the stored form of its field, in place.
void TVhCustomDataSet::ConvertFetched(QVariant& v, TConverter& cv) {
    const int id = v.typeId();
    switch (cv.kind) {
    case TConverter::AsIs:
        return;
    case TConverter::Text:
        if (id != QMetaType::QString)
            v = v.toString();
        return;
    case TConverter::String: {
        if (id != QMetaType::QString)
            v = v.toString();
        const QString& s = *static_cast<const QString*>(v.constData());
        if (cv.trim && !s.isEmpty() && s.back() == u' ') {
            QString t = s;
            trimRightBlanks(t);
            v = std::move(t);
        }
        if (!cv.share)
            return;
        const QString& text = *static_cast<const QString*>(v.constData());
        ++cv.tried;
        for (const QString& r : cv.recent) {
            if (r.size() == text.size() && r == text) {
                ++cv.shared;
                if (!r.isSharedWith(text))
                    v = QVariant(r);
                return;
            }
        }
        cv.recent[cv.next] = text;
        cv.next = (cv.next + 1) % TConverter::kRecent;
        if (cv.tried == 512 && cv.shared < cv.tried / 2) {
            cv.share = false;
            for (QString& r : cv.recent)
                r.clear();
        }
        return;
    }
    case TConverter::Integer:
        if (id == QMetaType::Int)
            return;
        if (id == QMetaType::LongLong) {
            const qlonglong x = *static_cast<const qlonglong*>(v.constData());
            if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max())
                v = QVariant(int(x));
            return;
        }
        {
            bool ok = false;
            const qlonglong x = v.toLongLong(&ok);
            if (ok)
                v = x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()
                        ? QVariant(int(x))
                        : QVariant(x);
        }
        return;
    case TConverter::BigInt:
        if (id != QMetaType::LongLong)
            v = QVariant(v.toLongLong());
        return;
    case TConverter::Boolean:
        if (id == QMetaType::Bool)
            return;
        if (id == QMetaType::LongLong) {
            v = QVariant(*static_cast<const qlonglong*>(v.constData()) != 0);
        } else if (id == QMetaType::Int) {
            v = QVariant(*static_cast<const int*>(v.constData()) != 0);
        } else if (isNumericType(id)) {
            v = QVariant(v.toLongLong() != 0);
        } else {
            bool ok = false;
            const bool b = textToBool(v.toString(), ok);
            if (ok)
                v = QVariant(b);
        }
        return;
    case TConverter::DateTime:
        if (id == QMetaType::QString) {
            // SQLite's text.  Making a local date-time is the costly part:
            // dates without a time (most of the program's) are made once per
            // day, others once per repeated text.
            const QString& s = *static_cast<const QString*>(v.constData());
            TIsoParts p;
            QDateTime dt;
            if (s == cv.lastText && cv.lastValue.isValid()) {
                v = cv.lastValue;
            } else if (parseIsoParts(s, p) && p.Midnight()) {
                const QDate date(p.y, p.mo, p.d);
                const qint64 day = date.toJulianDay();
                auto it = FMidnights.constFind(day);
                if (it == FMidnights.constEnd()) {
                    if (FMidnights.size() > 20000)
                        FMidnights.clear();
                    it = FMidnights.insert(day, date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : v);
                }
                v = *it;
            } else if (partsToDateTime(p, dt) || parseIsoDateTime(s, dt)) {
                cv.lastText = s;
                cv.lastValue = QVariant(dt);
                v = cv.lastValue;
            } else if (s.isEmpty()) {
                v = QVariant();
            } else {
                bool ok = false;
                const QDateTime other = textToDateTime(s, ok);
                if (ok)
                    v = QVariant(other);
            }
        } else if (id == QMetaType::QDate) {
            v = QVariant(QDateTime(v.toDate(), QTime(0, 0)));
        }
        return;
    case TConverter::Float:
        if (id != QMetaType::Double)
            v = QVariant(v.toDouble());
        return;
    case TConverter::Bytes:
        if (id != QMetaType::QByteArray)
            v = QVariant(v.toByteArray());
        return;
    }
}

void TVhCustomDataSet::ConvertRow(QSqlQuery& query, QVariant* row) {
    for (int c = 0; c < FDataColumns; ++c) {
        row[c] = query.value(c);
        if (!row[c].isNull())
            ConvertFetched(row[c], FConverters[size_t(c)]);
    }
}

void TVhCustomDataSet::FetchAll(QSqlQuery& query) {
    TConverter* converters = FConverters.data();
    while (query.next()) {
        // Values are built in place, each converted to its field's type.
        const int slot = NewSlot(false);
        QVariant* row = Row(slot);
        for (int c = 0; c < FDataColumns; ++c)
            new (row + c) QVariant(query.value(c));
        for (int c = FDataColumns; c < FColumns; ++c)
            new (row + c) QVariant();
        for (int c = 0; c < FDataColumns; ++c)
            if (!row[c].isNull())
                ConvertFetched(row[c], converters[c]);
        FRows.push_back(slot);
    }
    if (query.lastError().isValid())
        DatabaseError(query.lastError().text());
    query.finish();
    // The caches of converted dates are only kept for one fetch.
    FMidnights.clear();
    for (TConverter& cv : FConverters) {
        cv.lastText.clear();
        cv.lastValue = QVariant();
        for (QString& r : cv.recent)
            r.clear();
        cv.tried = cv.shared = cv.next = 0;
        cv.share = cv.kind == TConverter::String;
    }
}

struct TVhCustomDataSet::TColumnMeta {
    QString name;
    TVhFieldType type = TVhFieldType::Unknown;
    int size = 0;
    bool updateColumn = false;
    QString label;
};

namespace {
TVhFieldType fieldTypeOf(TVhColumnType type) {
    switch (type) {
    case TVhColumnType::String:
        return TVhFieldType::String;
    case TVhColumnType::Memo:
        return TVhFieldType::Memo;
    case TVhColumnType::Integer:
        return TVhFieldType::Integer;
    case TVhColumnType::SmallInt:
        return TVhFieldType::SmallInt;
    case TVhColumnType::BigInt:
        return TVhFieldType::BigInt;
    case TVhColumnType::Boolean:
        return TVhFieldType::Boolean;
    case TVhColumnType::DateTime:
        return TVhFieldType::DateTime;
    case TVhColumnType::Float:
        return TVhFieldType::Float;
    case TVhColumnType::Blob:
        return TVhFieldType::Blob;
    }
    return TVhFieldType::Unknown;
}

// The program's schema entry of a column, or nullptr for tables it does not
// define.  It gives what the back ends cannot tell: which integers are
// booleans, the sizes of strings on SQLite, display labels and the spelling
// of names that PostgreSQL reports in lower case.
const TVhColumnDef* schemaColumn(const QString& database, const QString& table, const QString& column) {
    if (table.isEmpty() || column.isEmpty())
        return nullptr;
    return TVhSchema::Instance().Column(database, table, column);
}
} // namespace

namespace {
// The columns of a table as the driver reports them (upper-case names).
QSet<QString> driverTableColumns(TVhConnection& c, const TVhSqlTableRef& ref) {
    QSet<QString> cols;
    if (ref.IsEmpty())
        return cols;
    QString table = ref.name;
    const QString own = c.DatabaseName();
    const bool otherDb = !ref.database.isEmpty() && ref.database.toUpper() != own;
    switch (c.Backend()) {
    case TVhBackend::SQLite:
        if (otherDb) {
            try {
                c.EnsureDatabaseAvailable(ref.database);
            } catch (const EDatabaseError&) {
                return cols;
            }
            table = ref.database.toUpper() + QLatin1Char('.') + ref.name;
        }
        break;
    case TVhBackend::PostgreSQL:
        table = ref.name.toLower();
        if (!ref.database.isEmpty())
            table = PostgresSchemaName(ref.database) + QLatin1Char('.') + table;
        break;
    case TVhBackend::SQLServer:
        if (!ref.database.isEmpty())
            table = ref.database + QStringLiteral(".dbo.") + ref.name;
        break;
    }
    const QSqlRecord rec = c.Database().record(table);
    for (int i = 0; i < rec.count(); ++i)
        cols.insert(rec.fieldName(i).toUpper());
    return cols;
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query) {
    if (!query.result())
        return nullptr;
    const QVariant h = query.result()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(h.constData());
    return nullptr;
}
} // namespace

void TVhCustomDataSet::SetupFields(QSqlQuery& query, TVhConnection& connection, const QString& statement) {
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    const QList<TVhSqlSelectItem> items = SqlSelectItems(statement);
    bool hasStar = false;
    for (const TVhSqlSelectItem& it : items)
        if (it.kind == TVhSqlSelectItem::Star)
            hasStar = true;
    const bool positional = !hasStar && items.size() == n;
    const TVhSqlTableRef& upd = FUpdateTable;
    auto isUpdQualifier = [&](const QString& q) {
        return q.isEmpty() || q.compare(upd.Qualifier(), Qt::CaseInsensitive) == 0 ||
               q.compare(upd.name, Qt::CaseInsensitive) == 0;
    };
    bool starOfUpdateTable = false;
    for (const TVhSqlSelectItem& it : items)
        if (it.kind == TVhSqlSelectItem::Star && isUpdQualifier(it.qualifier))
            starOfUpdateTable = true;

    const QString updDatabase = upd.database.isEmpty() ? connection.DatabaseName() : upd.database.toUpper();
    sqlite3_stmt* stmt = connection.Backend() == TVhBackend::SQLite ? sqliteStatement(query) : nullptr;
    // Columns of the update table, for the back ends that do not say where a
    // result column comes from.
    QSet<QString> updCols;
    if (!stmt)
        updCols = FUpdateColumnsCache;

    std::vector<TColumnMeta> meta(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TColumnMeta& m = meta[size_t(i)];
        const QString driverName = rec.fieldName(i);
        const TVhSqlSelectItem* item = nullptr;
        if (positional) {
            item = &items[i];
        } else {
            for (const TVhSqlSelectItem& it : items)
                if (it.kind != TVhSqlSelectItem::Star &&
                    it.outputName.compare(driverName, Qt::CaseInsensitive) == 0) {
                    item = &it;
                    break;
                }
        }
        m.name = item && !item->outputName.isEmpty() ? item->outputName : driverName;
        if (m.name.isEmpty())
            m.name = QStringLiteral("COLUMN%1").arg(i + 1);

        // Is it a column of the update table, under its own name?
        bool fromUpd = false;
        if (!upd.IsEmpty()) {
            if (item)
                fromUpd = item->kind == TVhSqlSelectItem::Column &&
                          item->column.compare(m.name, Qt::CaseInsensitive) == 0 &&
                          isUpdQualifier(item->qualifier);
            else
                fromUpd = starOfUpdateTable;
        }
        QString originTable;
        QString originColumn;
        QString originDatabase;
        if (stmt) {
            const char* ot = sqlite3_column_table_name(stmt, i);
            const char* oc = sqlite3_column_origin_name(stmt, i);
            const char* od = sqlite3_column_database_name(stmt, i);
            originTable = ot ? QString::fromUtf8(ot) : QString();
            originColumn = oc ? QString::fromUtf8(oc) : QString();
            originDatabase = od ? QString::fromUtf8(od).toUpper() : QString();
            if (originDatabase == QLatin1String("MAIN"))
                originDatabase = connection.DatabaseName();
            fromUpd = fromUpd && originTable.compare(upd.name, Qt::CaseInsensitive) == 0 &&
                      originColumn.compare(m.name, Qt::CaseInsensitive) == 0;
            if (!item && !originColumn.isEmpty() && originColumn.compare(m.name, Qt::CaseInsensitive) == 0)
                m.name = originColumn;
        } else {
            fromUpd = fromUpd && updCols.contains(m.name.toUpper());
        }
        m.updateColumn = fromUpd;

        // Type and size: the declared type (SQLite), else the driver's.
        int size = 0;
        TVhFieldType type = TVhFieldType::Unknown;
        if (stmt) {
            const char* decl = sqlite3_column_decltype(stmt, i);
            if (decl)
                type = typeFromDeclared(QString::fromUtf8(decl), size);
        }
        if (type == TVhFieldType::Unknown)
            type = typeFromDriver(rec.field(i), size);
        m.type = type;
        m.size = size;

        const TVhColumnDef* def = nullptr;
        if (m.updateColumn)
            def = schemaColumn(updDatabase, upd.name, m.name);
        else if (!originTable.isEmpty())
            def = schemaColumn(originDatabase, originTable, originColumn);
        if (def) {
            m.type = fieldTypeOf(def->type);
            m.size = def->type == TVhColumnType::String ? def->size : 0;
            if (m.name.compare(def->name, Qt::CaseInsensitive) == 0) {
                m.name = def->name;
                m.label = def->displayLabel;
            }
        }
    }

    // Fields: declared data fields first when there are any, else the columns in order.
    FFields.clear();
    FFieldIndex.clear();
    FDynamic.clear();
    std::vector<TVhField*> byColumn(static_cast<size_t>(n), nullptr);
    bool anyDeclaredData = false;
    for (const auto& f : FDeclared) {
        if (f->FKind != TVhFieldKind::Data)
            continue;
        anyDeclaredData = true;
        int col = -1;
        for (int i = 0; i < n; ++i)
            if (!byColumn[size_t(i)] &&
                meta[size_t(i)].name.compare(f->FFieldName, Qt::CaseInsensitive) == 0) {
                col = i;
                break;
            }
        if (col < 0)
            DatabaseError(QStringLiteral("Field '%1' not found.").arg(f->FFieldName));
        byColumn[size_t(col)] = f.get();
        f->FColumn = col;
        f->FUpdateColumn = meta[size_t(col)].updateColumn;
    }
    auto addField = [&](TVhField* f) {
        QString key = f->FFieldName.toUpper();
        if (FFieldIndex.contains(key)) {
            // A second column of the same name (a join): NAME_1, NAME_2, ...
            int k = 1;
            while (FFieldIndex.contains(key + QStringLiteral("_%1").arg(k)))
                ++k;
            f->FFieldName += QStringLiteral("_%1").arg(k);
            f->FUpdateColumn = false;
            key = f->FFieldName.toUpper();
        }
        f->FIndex = int(FFields.size());
        FFields.push_back(f);
        FFieldIndex.insert(key, f);
    };
    auto makeDynamic = [&](int col) {
        const TColumnMeta& m = meta[size_t(col)];
        auto f = std::unique_ptr<TVhField>(new TVhField(this, m.name, m.type, m.size, TVhFieldKind::Data));
        f->FColumn = col;
        f->FUpdateColumn = m.updateColumn;
        f->FDisplayLabel = m.label;
        byColumn[size_t(col)] = f.get();
        TVhField* raw = f.get();
        FDynamic.push_back(std::move(f));
        return raw;
    };
    int calc = 0;
    if (anyDeclaredData) {
        for (const auto& f : FDeclared) {
            if (f->FKind != TVhFieldKind::Data)
                f->FColumn = n + calc++;
            addField(f.get());
        }
        for (int i = 0; i < n; ++i)
            if (!byColumn[size_t(i)])
                addField(makeDynamic(i));
    } else {
        for (int i = 0; i < n; ++i)
            addField(makeDynamic(i));
        for (const auto& f : FDeclared) {
            f->FColumn = n + calc++;
            addField(f.get());
        }
    }
    FDataColumns = n;
    FCalcFieldCount = calc;
    FColumns = n + calc;

    FConverters.assign(size_t(n), TConverter());
    for (int i = 0; i < n; ++i) {
        TVhField* f = byColumn[size_t(i)];
        TConverter& cv = FConverters[size_t(i)];
        f->FAutoReadOnly = !f->FUpdateColumn;
        switch (f->FDataType) {
        case TVhFieldType::String:
            cv.kind = TConverter::String;
            cv.trim = FOptions.TrimVarChar;
            break;
        case TVhFieldType::Memo:
            cv.kind = TConverter::Text;
            break;
        case TVhFieldType::Integer:
        case TVhFieldType::SmallInt:
            cv.kind = TConverter::Integer;
            break;
        case TVhFieldType::BigInt:
            cv.kind = TConverter::BigInt;
            break;
        case TVhFieldType::Boolean:
            cv.kind = TConverter::Boolean;
            break;
        case TVhFieldType::DateTime:
            cv.kind = TConverter::DateTime;
            break;
        case TVhFieldType::Float:
            cv.kind = TConverter::Float;
            break;
        case TVhFieldType::Blob:
            cv.kind = TConverter::Bytes;
            break;
        case TVhFieldType::Unknown:
            cv.kind = TConverter::AsIs;
            break;
        }
    }
    FUniqueKeyField = FindField(QStringLiteral("UNIQUEKEY"));
    if (FUniqueKeyField && FUniqueKeyField->FKind != TVhFieldKind::Data)
        FUniqueKeyField = nullptr;
}

void TVhCustomDataSet::DestroyDynamicFields() {
    FFields.clear();
    FFieldIndex.clear();
    FDynamic.clear();
    FConverters.clear();
    FUniqueKeyField = nullptr;
    FDataColumns = FColumns = FCalcFieldCount = 0;
    for (const auto& f : FDeclared)
        f->FColumn = -1;
}

// ===========================================================================
// Open, close, refresh

void TVhCustomDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

void TVhCustomDataSet::SetState(TVhDataSetState state) {
    if (FState == state)
        return;
    FState = state;
    NotifyState();
}

void TVhCustomDataSet::Open() {
    if (Active())
        return;
    CheckCanOpen();
    if (BeforeOpen)
        BeforeOpen(*this);
    TVhConnection& c = RawConnection();
    const QString statement = SelectStatement();
    FUpdateTable = ResolveUpdateTable();
    // What the driver knows of the update table is read before the statement
    // runs (a back end may not take a second statement while rows are fetched).
    if (c.Backend() != TVhBackend::SQLite) {
        const QString key =
            QStringLiteral("%1|%2").arg(FConnection->ConnectCount()).arg(FUpdateTable.reference);
        if (key != FUpdateColumnsKey) {
            FUpdateColumnsCache = driverTableColumns(c, FUpdateTable);
            FUpdateColumnsKey = key;
        }
    }
    QSqlQuery query = ExecuteSelect(c, statement, FParams.ValueMap());
    ResetStarted();
    try {
        SetupFields(query, c, statement);
        FetchAll(query);
        RebuildView();
    } catch (...) {
        ClearBuffer();
        DestroyDynamicFields();
        FState = TVhDataSetState::Inactive;
        ResetFinished();
        throw;
    }
    FConnection->RegisterDataSet(this);
    FState = TVhDataSetState::Browse;
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    ResetFinished();
    NotifyState();
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TVhCustomDataSet::Close() {
    if (!Active())
        return;
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert)
        Cancel();
    if (BeforeClose)
        BeforeClose(*this);
    ResetStarted();
    ClearBuffer();
    DestroyDynamicFields();
    FState = TVhDataSetState::Inactive;
    FModified = false;
    ResetFinished();
    NotifyState();
    if (AfterClose)
        AfterClose(*this);
}

void TVhCustomDataSet::StatementChanged() {
    if (Active())
        Close();
    // The driver's columns of the update table stay cached: their key names
    // the table (and the connection), so a statement on another table reads
    // them again, and a new condition on the same table (a search) does not.
}

void TVhCustomDataSet::Refresh() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(*this);
    const QString key = FUniqueKeyField && FCur ? FCur[FUniqueKeyField->FColumn].toString() : QString();
    const int oldPos = FPos;
    TVhConnection& c = RawConnection();
    QSqlQuery query = ExecuteSelect(c, SelectStatement(), FParams.ValueMap());
    if (query.record().count() != FDataColumns)
        DatabaseError(
            QStringLiteral("The statement returned other columns than before; close and open the data set."));
    ResetStarted();
    FreeRows();
    FRows.clear();
    FView.clear();
    ++FGeneration;
    try {
        FetchAll(query);
        RebuildView();
    } catch (...) {
        SetPosition(FView.empty() ? -1 : 0);
        ResetFinished();
        throw;
    }
    int pos = -1;
    if (!key.isEmpty()) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (Row(FView[i])[FUniqueKeyField->FColumn].toString() == key) {
                pos = int(i);
                break;
            }
    }
    if (pos < 0 && !FView.empty())
        pos = qBound(0, oldPos, int(FView.size()) - 1);
    SetPosition(pos);
    FBof = FView.empty() || pos == 0;
    FEof = FView.empty();
    ResetFinished();
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TVhCustomDataSet::ReadRecordInto(int slot) {
    if (!FUniqueKeyField || !FUniqueKeyField->FUpdateColumn || FUpdateTable.IsEmpty())
        DatabaseError(QStringLiteral("Cannot read the record again: the data set has no UNIQUEKEY field."));
    QVariant* row = Row(slot);
    const QVariant key = FState == TVhDataSetState::Edit && slot == FSlot && !FOldValues.empty()
                             ? FOldValues[size_t(FUniqueKeyField->FColumn)]
                             : row[FUniqueKeyField->FColumn];
    QString qualifier;
    if (FUpdateTable.joined)
        qualifier = (FUpdateTable.alias.isEmpty() ? QuotedName(FUpdateTable.name) : FUpdateTable.alias) +
                    QLatin1Char('.');
    const QString condition =
        qualifier + QuotedName(FUniqueKeyField->FFieldName) + QStringLiteral(" = :VhRecordKey");
    const QString sql =
        SqlAddWhere(SelectStatement().split(QLatin1Char('\n')), condition).join(QLatin1Char('\n'));
    QVariantMap params = FParams.ValueMap();
    params.insert(QStringLiteral("VhRecordKey"), key);
    QSqlQuery query = ExecStatement(sql, params);
    if (!query.next())
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
    ConvertRow(query, row);
    query.finish();
    FCalcValid[size_t(slot)] = 0;
}

void TVhCustomDataSet::RefreshRecord() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (!FCur)
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty data set."));
    ReadRecordInto(FSlot);
    NotifyRowChanged(FPos);
}

// ===========================================================================
// Navigation

void TVhCustomDataSet::SetPosition(int pos) {
    FPos = pos;
    if (pos >= 0 && size_t(pos) < FView.size()) {
        FSlot = FView[size_t(pos)];
        FCur = Row(FSlot);
    } else {
        FPos = -1;
        FSlot = -1;
        FCur = nullptr;
    }
}

void TVhCustomDataSet::First() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

void TVhCustomDataSet::Last() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(int(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

void TVhCustomDataSet::Next() {
    MoveBy(1);
}
void TVhCustomDataSet::Prior() {
    MoveBy(-1);
}

int TVhCustomDataSet::MoveBy(int distance) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    if (BeforeScroll)
        BeforeScroll(*this);
    int moved = 0;
    if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
        const int count = int(FView.size());
        if (distance > 0) {
            const int avail = count - 1 - FPos;
            if (distance > avail) {
                moved = avail;
                FEof = true;
            } else {
                moved = distance;
                FEof = false;
            }
            if (moved > 0)
                FBof = false;
        } else {
            const int avail = FPos;
            if (-distance > avail) {
                moved = -avail;
                FBof = true;
            } else {
                moved = distance;
                FBof = false;
            }
            if (moved < 0)
                FEof = false;
        }
        if (moved != 0)
            SetPosition(FPos + moved);
        if (AfterScroll)
            AfterScroll(*this);
        if (moved != 0)
            NotifyCurrent();
    }
    return moved;
}

void TVhCustomDataSet::SetRecNo(int recNo) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    if (FView.empty())
        return;
    const int target = qBound(1, recNo, int(FView.size())) - 1;
    if (target == FPos)
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(target);
    FBof = FEof = false;
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

int TVhCustomDataSet::ViewIndexOfSlot(int slot) const {
    for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i] == slot)
            return int(i);
    return -1;
}

int TVhCustomDataSet::RowsIndexOfSlot(int slot) const {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i] == slot)
            return int(i);
    return -1;
}

TVhBookmark TVhCustomDataSet::GetBookmark() const {
    TVhBookmark b;
    if (!Active() || !FCur)
        return b;
    b.slot = FSlot;
    b.generation = FGeneration;
    if (FUniqueKeyField)
        b.uniqueKey = FCur[FUniqueKeyField->FColumn].toString();
    return b;
}

bool TVhCustomDataSet::BookmarkValid(const TVhBookmark& bookmark) const {
    if (!Active() || bookmark.IsEmpty())
        return false;
    if (bookmark.generation == FGeneration && bookmark.slot >= 0 && ViewIndexOfSlot(bookmark.slot) >= 0)
        return true;
    if (!bookmark.uniqueKey.isEmpty() && FUniqueKeyField) {
        for (int slot : FView)
            if (Row(slot)[FUniqueKeyField->FColumn].toString() == bookmark.uniqueKey)
                return true;
    }
    return false;
}

void TVhCustomDataSet::GotoBookmark(const TVhBookmark& bookmark) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    int pos = -1;
    if (bookmark.generation == FGeneration && bookmark.slot >= 0)
        pos = ViewIndexOfSlot(bookmark.slot);
    if (pos < 0 && !bookmark.uniqueKey.isEmpty() && FUniqueKeyField) {
        for (size_t i = 0; i < FView.size(); ++i)
            if (Row(FView[i])[FUniqueKeyField->FColumn].toString() == bookmark.uniqueKey) {
                pos = int(i);
                break;
            }
    }
    if (pos < 0)
        DatabaseError(QStringLiteral("Record not found."));
    if (BeforeScroll)
        BeforeScroll(*this);
    SetPosition(pos);
    FBof = FEof = false;
    if (AfterScroll)
        AfterScroll(*this);
    NotifyCurrent();
}

QList<TVhField*> TVhCustomDataSet::FieldList(const QString& names) const {
    QList<TVhField*> list;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << &FieldByName(n.trimmed());
    return list;
}

namespace {
bool valueMatches(const QVariant& a, const QVariant& b, TVhFieldType type, TVhLocateOptions options) {
    const bool bNull = !b.isValid() || b.isNull();
    if (bNull)
        return a.isNull() || !a.isValid();
    if (a.isNull() || !a.isValid())
        return false;
    const Qt::CaseSensitivity cs =
        options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    switch (type) {
    case TVhFieldType::String:
    case TVhFieldType::Memo:
    case TVhFieldType::Unknown: {
        const QString sa = a.toString();
        const QString sb = b.toString();
        if (options.testFlag(loPartialKey))
            return sa.startsWith(sb, cs);
        return sa.compare(sb, cs) == 0;
    }
    default:
        try {
            return sameValue(a, TVhField::ConvertValue(b, type, 0, QString()));
        } catch (const EConvertError&) {
            return false;
        }
    }
}
} // namespace

bool TVhCustomDataSet::RowMatches(int slot, const QList<TVhField*>& fields, const QVariantList& values,
                                  TVhLocateOptions options) {
    QVariant* row = Row(slot);
    for (int i = 0; i < fields.size(); ++i) {
        const TVhField* f = fields[i];
        if (f->FKind != TVhFieldKind::Data)
            EnsureCalcFields(slot);
        if (!valueMatches(row[f->FColumn], i < values.size() ? values[i] : QVariant(), f->FDataType, options))
            return false;
    }
    return true;
}

bool TVhCustomDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TVhLocateOptions options) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    CheckBrowseMode();
    const QList<TVhField*> fields = FieldList(keyFields);
    const QVariantList values = fields.size() > 1 && keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    for (size_t i = 0; i < FView.size(); ++i) {
        if (!RowMatches(FView[i], fields, values, options))
            continue;
        if (BeforeScroll)
            BeforeScroll(*this);
        SetPosition(int(i));
        FBof = FEof = false;
        if (AfterScroll)
            AfterScroll(*this);
        NotifyCurrent();
        return true;
    }
    return false;
}

QVariant TVhCustomDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                                  const QString& resultFields) {
    if (!Active())
        return QVariant();
    const QList<TVhField*> fields = FieldList(keyFields);
    const QList<TVhField*> results = FieldList(resultFields);
    const QVariantList values = fields.size() > 1 && keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    for (int slot : FView) {
        if (!RowMatches(slot, fields, values, {}))
            continue;
        QVariantList out;
        for (TVhField* r : results) {
            if (r->FKind != TVhFieldKind::Data)
                EnsureCalcFields(slot);
            out << Row(slot)[r->FColumn];
        }
        return out.size() == 1 ? out.first() : QVariant(out);
    }
    return QVariant();
}

// ===========================================================================
// Filter

void TVhCustomDataSet::SetFilter(const QString& text) {
    TFilterExpression parsed = TFilterExpression::Parse(text, FFilterOptions);
    if (Active() && FFiltered) {
        CheckBrowseMode();
        const TFilterExpression old = FFilter;
        const QString oldText = FFilterText;
        FFilter = parsed;
        FFilterText = text;
        ResetStarted();
        try {
            RebuildView();
        } catch (...) {
            FFilter = old;
            FFilterText = oldText;
            RebuildView();
            SetPosition(FView.empty() ? -1 : 0);
            ResetFinished();
            throw;
        }
        SetPosition(FView.empty() ? -1 : 0);
        FBof = true;
        FEof = FView.empty();
        ResetFinished();
        return;
    }
    FFilter = parsed;
    FFilterText = text;
}

void TVhCustomDataSet::SetFiltered(bool filtered) {
    if (FFiltered == filtered)
        return;
    if (!Active()) {
        FFiltered = filtered;
        return;
    }
    CheckBrowseMode();
    ResetStarted();
    FFiltered = filtered;
    try {
        RebuildView();
    } catch (...) {
        FFiltered = !filtered;
        RebuildView();
        SetPosition(FView.empty() ? -1 : 0);
        ResetFinished();
        throw;
    }
    SetPosition(FView.empty() ? -1 : 0);
    FBof = true;
    FEof = FView.empty();
    ResetFinished();
}

void TVhCustomDataSet::SetFilterOptions(TFilterOptions options) {
    FFilterOptions = options;
    FFilter.SetOptions(options);
    if (Active() && FFiltered) {
        ResetStarted();
        RebuildView();
        SetPosition(FView.empty() ? -1 : 0);
        FBof = true;
        FEof = FView.empty();
        ResetFinished();
    }
}

bool TVhCustomDataSet::PassesFilter(int slot) {
    if (!FFiltered)
        return true;
    if (!FFilter.IsEmpty()) {
        QVariant* row = Row(slot);
        const bool ok = FFilter.EvaluateBound([&](int i) -> QVariant {
            const TVhField* f = FFields[size_t(i)];
            if (f->FKind != TVhFieldKind::Data)
                EnsureCalcFields(slot);
            return row[f->FColumn];
        });
        if (!ok)
            return false;
    }
    if (OnFilterRecord) {
        QVariant* savedRow = FCalcRow;
        const int savedSlot = FCalcSlot;
        FCalcRow = Row(slot);
        FCalcSlot = slot;
        bool ok = false;
        try {
            ok = OnFilterRecord(*this);
        } catch (...) {
            FCalcRow = savedRow;
            FCalcSlot = savedSlot;
            throw;
        }
        FCalcRow = savedRow;
        FCalcSlot = savedSlot;
        return ok;
    }
    return true;
}

void TVhCustomDataSet::RebuildView() {
    if (!FFiltered || (FFilter.IsEmpty() && !OnFilterRecord)) {
        FView = FRows;
        return;
    }
    if (!FFilter.IsEmpty())
        FFilter.BindFields(FieldNames());
    std::vector<int> view;
    view.reserve(FRows.size());
    for (int slot : FRows)
        if (PassesFilter(slot))
            view.push_back(slot);
    FView = std::move(view);
}

// ===========================================================================
// Fields

TVhField* TVhCustomDataSet::FindField(const QString& name) const {
    if (!FFields.empty())
        return FFieldIndex.value(name.toUpper(), nullptr);
    for (const auto& f : FDeclared)
        if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TVhField& TVhCustomDataSet::FieldByName(const QString& name) const {
    if (TVhField* f = FindField(name))
        return *f;
    DatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
}

QStringList TVhCustomDataSet::FieldNames() const {
    QStringList names;
    for (const TVhField* f : FFields)
        names << f->FFieldName;
    return names;
}

TVhField* TVhCustomDataSet::UniqueKeyField() const {
    return FUniqueKeyField;
}

TVhField& TVhCustomDataSet::AddField(const QString& name, TVhFieldType type, int size) {
    if (Active())
        DatabaseError(QStringLiteral("Cannot add field '%1' to an open data set.").arg(name));
    for (const auto& f : FDeclared)
        if (f->FFieldName.compare(name, Qt::CaseInsensitive) == 0)
            DatabaseError(QStringLiteral("A field named '%1' already exists.").arg(name));
    FDeclared.push_back(std::unique_ptr<TVhField>(new TVhField(this, name, type, size, TVhFieldKind::Data)));
    FDeclared.back()->FDeclared = true;
    return *FDeclared.back();
}

TVhField& TVhCustomDataSet::AddCalculatedField(const QString& name, TVhFieldType type, int size) {
    TVhField& f = AddField(name, type, size);
    f.FKind = TVhFieldKind::Calculated;
    return f;
}

TVhField& TVhCustomDataSet::AddLookupField(const QString& name, TVhFieldType type, int size,
                                           TVhCustomDataSet* lookupDataSet, const QString& keyFields,
                                           const QString& lookupKeyFields, const QString& lookupResultField) {
    TVhField& f = AddField(name, type, size);
    f.FKind = TVhFieldKind::Lookup;
    f.FLookupDataSet = lookupDataSet;
    f.FKeyFields = keyFields;
    f.FLookupKeyFields = lookupKeyFields;
    f.FLookupResultField = lookupResultField;
    return f;
}

const QVariant& TVhCustomDataSet::ActiveValue(const TVhField& field) {
    QVariant* row = FCalcRow ? FCalcRow : FCur;
    if (!row || field.FColumn < 0)
        return nullVariant();
    if (field.FKind != TVhFieldKind::Data) {
        const int slot = FCalcRow ? FCalcSlot : FSlot;
        if (!FCalcValid[size_t(slot)])
            ComputeCalcFields(slot);
    }
    return row[field.FColumn];
}

void TVhCustomDataSet::EnsureCalcFields(int slot) {
    if (FCalcFieldCount > 0 && !FCalcValid[size_t(slot)])
        ComputeCalcFields(slot);
}

void TVhCustomDataSet::ComputeCalcFields(int slot) {
    FCalcValid[size_t(slot)] = 1;
    if (FCalcFieldCount == 0)
        return;
    QVariant* row = Row(slot);
    for (int c = FDataColumns; c < FColumns; ++c)
        row[c] = QVariant();
    QVariant* savedRow = FCalcRow;
    const int savedSlot = FCalcSlot;
    const TVhDataSetState savedState = FState;
    FCalcRow = row;
    FCalcSlot = slot;
    auto restore = [&] {
        FCalcRow = savedRow;
        FCalcSlot = savedSlot;
        FState = savedState;
    };
    try {
        for (TVhField* f : FFields) {
            if (f->FKind != TVhFieldKind::Lookup || !f->FLookupDataSet)
                continue;
            QVariantList keys;
            for (TVhField* k : FieldList(f->FKeyFields))
                keys << row[k->FColumn];
            row[f->FColumn] = f->FLookupDataSet->Lookup(
                f->FLookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys), f->FLookupResultField);
        }
        if (OnCalcFields) {
            FState = TVhDataSetState::CalcFields;
            OnCalcFields(*this);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TVhCustomDataSet::SetFieldValue(TVhField& field, const QVariant& value) {
    if (FState == TVhDataSetState::CalcFields && FCalcRow) {
        if (field.FKind == TVhFieldKind::Data)
            DatabaseError(QStringLiteral("Field '%1' cannot be modified.").arg(field.FFieldName));
        FCalcRow[field.FColumn] =
            TVhField::ConvertValue(value, field.FDataType, field.FSize, field.FFieldName);
        return;
    }
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        DatabaseError(QStringLiteral("Data set not in edit or insert mode."));
    if (field.FKind == TVhFieldKind::Data && field.ReadOnly())
        DatabaseError(QStringLiteral("Field '%1' cannot be modified.").arg(field.FFieldName));
    if (field.FColumn < 0 || !FCur)
        DatabaseError(QStringLiteral("Field '%1' has no value to set.").arg(field.FFieldName));
    FCur[field.FColumn] = TVhField::ConvertValue(value, field.FDataType, field.FSize, field.FFieldName);
    if (field.FKind == TVhFieldKind::Data) {
        FAssigned[size_t(field.FColumn)] = 1;
        FModified = true;
        FCalcValid[size_t(FSlot)] = 0;
    }
    NotifyRowChanged(FPos);
    if (FDisableCount == 0)
        emit FieldChanged(&field);
    if (field.OnChange)
        field.OnChange(field);
}

QVariant TVhCustomDataSet::ValueAt(int row, int fieldIndex) {
    if (row < 0 || size_t(row) >= FView.size() || fieldIndex < 0 || size_t(fieldIndex) >= FFields.size())
        return QVariant();
    const int slot = FView[size_t(row)];
    const TVhField* f = FFields[size_t(fieldIndex)];
    if (f->FKind != TVhFieldKind::Data)
        EnsureCalcFields(slot);
    return Row(slot)[f->FColumn];
}

QString TVhCustomDataSet::DisplayTextAt(int row, int fieldIndex) {
    if (fieldIndex < 0 || size_t(fieldIndex) >= FFields.size())
        return QString();
    return displayText(ValueAt(row, fieldIndex), FFields[size_t(fieldIndex)]->FDataType);
}

// ===========================================================================
// Editing

void TVhCustomDataSet::CheckBrowseMode() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert) {
        emit UpdateRecordRequested();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TVhCustomDataSet::Append() {
    BeginInsertAppend(true);
}
void TVhCustomDataSet::Insert() {
    BeginInsertAppend(false);
}

void TVhCustomDataSet::BeginInsertAppend(bool append) {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    const int slot = NewSlot(true);
    int viewIndex;
    int rowsIndex;
    if (append || FView.empty() || FPos < 0) {
        viewIndex = append || FView.empty() ? int(FView.size()) : 0;
        rowsIndex = append || FRows.empty() ? int(FRows.size()) : RowsIndexOfSlot(FView.front());
    } else {
        viewIndex = FPos;
        rowsIndex = RowsIndexOfSlot(FSlot);
    }
    FPosBeforeInsert = FPos;
    emit RowAboutToBeInserted(viewIndex);
    FRows.insert(FRows.begin() + rowsIndex, slot);
    FView.insert(FView.begin() + viewIndex, slot);
    emit RowInserted(viewIndex);
    SetPosition(viewIndex);
    FBof = FEof = false;
    FOldValues.assign(size_t(FDataColumns), QVariant());
    FAssigned.assign(size_t(FDataColumns), 0);
    FState = TVhDataSetState::Insert;
    NotifyState();
    NotifyCurrent();
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        Cancel();
        throw;
    }
    FModified = false;
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TVhCustomDataSet::Edit() {
    if (FState == TVhDataSetState::Edit || FState == TVhDataSetState::Insert)
        return;
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FView.empty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    if (BeforeEdit)
        BeforeEdit(*this);
    if (FRefreshOptions.testFlag(roBeforeEdit) && FUniqueKeyField && FUniqueKeyField->FUpdateColumn) {
        ReadRecordInto(FSlot);
        NotifyRowChanged(FPos);
    }
    FOldValues.assign(FCur, FCur + FDataColumns);
    FAssigned.assign(size_t(FDataColumns), 0);
    FModified = false;
    FState = TVhDataSetState::Edit;
    NotifyState();
    if (AfterEdit)
        AfterEdit(*this);
}

void TVhCustomDataSet::Post() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        return;
    emit UpdateRecordRequested();
    if (BeforePost)
        BeforePost(*this);
    for (const TVhField* f : FFields)
        if (f->FRequired && f->FKind == TVhFieldKind::Data && FCur[f->FColumn].isNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value.").arg(f->FFieldName));
    InternalPost();
    EndEdit();
    if (AfterPost)
        AfterPost(*this);
}

// Back to browse after a post: the record leaves the view when it no longer
// passes the filter.
void TVhCustomDataSet::EndEdit() {
    FState = TVhDataSetState::Browse;
    FModified = false;
    FOldValues.clear();
    FAssigned.clear();
    FCalcValid[size_t(FSlot)] = 0;
    NotifyRowChanged(FPos);
    if (FFiltered && !PassesFilter(FSlot)) {
        const int pos = FPos;
        emit RowAboutToBeRemoved(pos);
        FView.erase(FView.begin() + pos);
        emit RowRemoved(pos);
        SetPosition(FView.empty() ? -1 : qMin(pos, int(FView.size()) - 1));
        FEof = FView.empty();
        FBof = FView.empty();
        NotifyCurrent();
    }
    NotifyState();
}

QString TVhCustomDataSet::QuotedName(const QString& name) const {
    if (!FOptions.QuoteNames)
        return name;
    QString n = name;
    n.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString TVhCustomDataSet::UpdateTableSqlName() const {
    const QString& ref = FUpdateTable.reference;
    if (ref.contains(QLatin1Char('.')) || ref.contains(QLatin1Char('[')) || ref.contains(QLatin1Char('"')))
        return ref;
    return QuotedName(FUpdateTable.name);
}

void TVhCustomDataSet::CheckUniqueKey(const char* action) const {
    if (FUpdateTable.IsEmpty())
        DatabaseError(
            QStringLiteral("Cannot %1: the statement names no table to update.").arg(QLatin1String(action)));
    if (!FUniqueKeyField || !FUniqueKeyField->FUpdateColumn)
        DatabaseError(QStringLiteral("Cannot %1: the data set has no UNIQUEKEY field of table %2.")
                          .arg(QLatin1String(action), FUpdateTable.name));
}

void TVhCustomDataSet::InternalPost() {
    QVariantMap params;
    QString sql;
    int n = 0;
    if (FState == TVhDataSetState::Insert) {
        if (FUpdateTable.IsEmpty())
            DatabaseError(QStringLiteral("Cannot insert: the statement names no table to update."));
        QStringList cols;
        QStringList values;
        for (const TVhField* f : FFields) {
            if (f->FKind != TVhFieldKind::Data || !f->FUpdateColumn || !FAssigned[size_t(f->FColumn)])
                continue;
            const QString p = QStringLiteral("VhP%1").arg(++n);
            cols << QuotedName(f->FFieldName);
            values << QLatin1Char(':') + p;
            const QVariant& v = FCur[f->FColumn];
            params.insert(p, v.isNull() ? QVariant(metaTypeOf(f->FDataType)) : v);
        }
        if (cols.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(UpdateTableSqlName());
        else
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(UpdateTableSqlName(), cols.join(QStringLiteral(", ")),
                           values.join(QStringLiteral(", ")));
        ExecStatement(sql, params);
        if (FRefreshOptions.testFlag(roAfterInsert) && FUniqueKeyField && FUniqueKeyField->FUpdateColumn &&
            !FCur[FUniqueKeyField->FColumn].isNull()) {
            try {
                ReadRecordInto(FSlot);
            } catch (const EDatabaseError&) {
                // The row is written; it may lie outside the statement's condition.
            }
        }
        return;
    }
    QStringList sets;
    for (const TVhField* f : FFields) {
        if (f->FKind != TVhFieldKind::Data || !f->FUpdateColumn || !FAssigned[size_t(f->FColumn)])
            continue;
        const QVariant& v = FCur[f->FColumn];
        if (sameValue(v, FOldValues[size_t(f->FColumn)]))
            continue;
        const QString p = QStringLiteral("VhP%1").arg(++n);
        sets << QuotedName(f->FFieldName) + QStringLiteral(" = :") + p;
        params.insert(p, v.isNull() ? QVariant(metaTypeOf(f->FDataType)) : v);
    }
    if (sets.isEmpty())
        return;
    CheckUniqueKey("post the changes");
    params.insert(QStringLiteral("VhKey"), FOldValues[size_t(FUniqueKeyField->FColumn)]);
    sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :VhKey")
              .arg(UpdateTableSqlName(), sets.join(QStringLiteral(", ")),
                   QuotedName(FUniqueKeyField->FFieldName));
    QSqlQuery q = ExecStatement(sql, params);
    if (q.numRowsAffected() == 0)
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
    if (FRefreshOptions.testFlag(roAfterUpdate)) {
        try {
            ReadRecordInto(FSlot);
        } catch (const EDatabaseError&) {
        }
    }
}

void TVhCustomDataSet::Cancel() {
    if (!Active())
        return;
    if (FState != TVhDataSetState::Edit && FState != TVhDataSetState::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    if (FState == TVhDataSetState::Insert) {
        const int pos = FPos;
        const int slot = FSlot;
        emit RowAboutToBeRemoved(pos);
        FView.erase(FView.begin() + pos);
        const int ri = RowsIndexOfSlot(slot);
        if (ri >= 0)
            FRows.erase(FRows.begin() + ri);
        emit RowRemoved(pos);
        int back = FPosBeforeInsert;
        if (back >= 0 && back > pos)
            --back;
        if (FView.empty())
            back = -1;
        else
            back = qBound(0, back < 0 ? pos : back, int(FView.size()) - 1);
        SetPosition(back);
        FBof = FEof = FView.empty();
    } else {
        std::copy(FOldValues.begin(), FOldValues.end(), FCur);
        FCalcValid[size_t(FSlot)] = 0;
        NotifyRowChanged(FPos);
    }
    FState = TVhDataSetState::Browse;
    FModified = false;
    FOldValues.clear();
    FAssigned.clear();
    NotifyState();
    NotifyCurrent();
    if (AfterCancel)
        AfterCancel(*this);
}

void TVhCustomDataSet::InternalDelete() {
    CheckUniqueKey("delete the record");
    const QVariant key = FState == TVhDataSetState::Edit ? FOldValues[size_t(FUniqueKeyField->FColumn)]
                                                         : FCur[FUniqueKeyField->FColumn];
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = :VhKey")
                            .arg(UpdateTableSqlName(), QuotedName(FUniqueKeyField->FFieldName));
    QSqlQuery q = ExecStatement(sql, {{QStringLiteral("VhKey"), key}});
    if (q.numRowsAffected() == 0)
        DatabaseError(
            QStringLiteral("The record was not found on the server; another user may have deleted it."));
}

void TVhCustomDataSet::Delete() {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed data set."));
    if (FState == TVhDataSetState::Insert) {
        Cancel();
        return;
    }
    if (FView.empty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty data set."));
    if (!CanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only data set."));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    InternalDelete();
    const int pos = FPos;
    const int slot = FSlot;
    if (FState == TVhDataSetState::Edit) {
        FState = TVhDataSetState::Browse;
        FModified = false;
        FOldValues.clear();
        FAssigned.clear();
    }
    emit RowAboutToBeRemoved(pos);
    FView.erase(FView.begin() + pos);
    const int ri = RowsIndexOfSlot(slot);
    if (ri >= 0)
        FRows.erase(FRows.begin() + ri);
    emit RowRemoved(pos);
    SetPosition(FView.empty() ? -1 : qMin(pos, int(FView.size()) - 1));
    // Deleting the last record leaves the data set at its end.
    FBof = FView.empty() || FPos == 0;
    FEof = FView.empty() || pos >= int(FView.size());
    NotifyState();
    NotifyCurrent();
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

// ===========================================================================
// Notifications

void TVhCustomDataSet::DisableControls() {
    ++FDisableCount;
}

void TVhCustomDataSet::EnableControls() {
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FPendingDataChange) {
        FPendingDataChange = false;
        emit DataChanged();
        emit CurrentRowChanged(FPos);
        emit StateChanged(FState);
    }
}

void TVhCustomDataSet::NotifyRowChanged(int row) {
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else if (row >= 0)
        emit RowChanged(row);
}

void TVhCustomDataSet::NotifyCurrent() {
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit CurrentRowChanged(FPos);
}

void TVhCustomDataSet::NotifyState() {
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit StateChanged(FState);
}

void TVhCustomDataSet::ResetStarted() {
    emit DataSetAboutToReset();
}

void TVhCustomDataSet::ResetFinished() {
    emit DataSetReset();
    if (FDisableCount > 0)
        FPendingDataChange = true;
    else
        emit CurrentRowChanged(FPos);
}

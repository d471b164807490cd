#pragma once
// The person record in which a person is handed to the MNI library.
//
// TVhMNI_General holds one person of the master name index as the library's
// calls take it: the identity, the demographics and the identification
// values.  Texts are plain strings here; the fixed-layout record the library
// receives is made from this object by the library bridge.

#include <QDateTime>
#include <QString>

class TVhMNI_General {
public:
    // Every text empty, every date-time 0 (null), Ethnicity and Weight 0.
    void Clear() { *this = TVhMNI_General(); }

    QString UniqueKey;
    QString MNINo;
    QString KELDID;
    QDateTime Created;
    QString Createdby;
    QString LName;
    QString FName;
    QString MName;
    QString Title;
    QDateTime DOB;
    QString ApproxAge;
    QString Race;
    QString Sex;
    QString Hispanic;
    int Ethnicity = 0;
    QString Height;
    int Weight = 0;
    QString Hair;
    QString Eyes;
    QString SSN;
    QString IdNo;
    QString IdState;
    QString IdType;
    QString FbiPobCode;
    QString BirthCity;
    QString BirthCounty;
    QString BirthState;
    QString BirthNation;
    QString OCA;
    QString SID;
    QString FBI;
    QString CitizenOf;
    QString CountyBorn;
    QString BirthPlace;
    QString Nation;
    QDateTime PrintCard;
    QDateTime IdDate;
    QString IdOfficer;
    QString IdComment;
};

#pragma once
// Address validation against the suite's geography table: the entry point
// the record window calls when an officer presses Enter in the street.
//
// The window hands over the location entries in a TGeoAddress (each value
// padded with spaces to its column's width, the house number right-justified
// in 8) and, when validation accepts, takes back the house number, direction,
// street, unit, city, state, ZIP and the primary area with the three law
// sub-areas.  GeoValidation() is the one validator of the process; until the
// geographic validation is installed, the validator in place says "Address
// validation is not available yet." through the prompt interface and
// declines, so nothing is written.

#include <QString>

// The 24 values of an address, in the order of the validation's parameters.
struct TGeoAddress {
    QString HouseNumber;   // 1
    QString Direction;     // 2
    QString Street;        // 3
    QString CrossStreets;  // 4
    QString Unit;          // 5
    QString City;          // 6
    QString State;         // 7
    QString Zip;           // 8
    QString PlaceName;     // 9
    QString PrimaryArea;   // 10
    QString LawSub1;       // 11
    QString LawSub2;       // 12
    QString LawSub3;       // 13
    QString FireSub1;      // 14
    QString FireSub2;      // 15
    QString FireSub3;      // 16
    QString EmsSub1;       // 17
    QString EmsSub2;       // 18
    QString EmsSub3;       // 19
    QString Directions[5]; // 20-24
};

class IGeoValidation {
public:
    virtual ~IGeoValidation() = default;
    // Checks the address and lets the user choose among the matches; true
    // when a location was accepted (`address` then holds its values).
    virtual bool ValidateAddress(TGeoAddress& address) = 0;
};

// The validator installed for the process (never null).
IGeoValidation& GeoValidation();
// Installs `validation` (not owned) and returns the previous one; nullptr
// puts the "not available" validator back.
IGeoValidation* SetGeoValidation(IGeoValidation* validation);

// The message of the validator in place while none is installed.
QString GeoValidationUnavailableMessage();

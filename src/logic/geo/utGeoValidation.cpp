/*
 * Keeps one process-wide pointer to the address validator. GeoValidation returns the installed
 * one, or a built-in fallback that shows the "not available" message and declines.
 * SetGeoValidation swaps the pointer without taking ownership.
 */
#include "logic/geo/utGeoValidation.h"

#include "core/utUserPrompts.h"

namespace {

class TGeoValidationUnavailable final : public IGeoValidation {
public:
    // The address is not touched; returning false tells the caller to write nothing back.
    bool ValidateAddress(TGeoAddress&) override {
        ShowInformation(GeoValidationUnavailableMessage());
        return false;
    }
};

TGeoValidationUnavailable& Unavailable() {
    static TGeoValidationUnavailable validation;
    return validation;
}

// Returns a reference to the static pointer so that SetGeoValidation can assign through it.
IGeoValidation*& Installed() {
    static IGeoValidation* validation = nullptr;
    return validation;
}

} // namespace

IGeoValidation& GeoValidation() {
    IGeoValidation* v = Installed();
    return v ? *v : Unavailable();
}

IGeoValidation* SetGeoValidation(IGeoValidation* validation) {
    IGeoValidation* previous = Installed();
    Installed() = validation;
    return previous;
}

QString GeoValidationUnavailableMessage() {
    return QStringLiteral("Address validation is not available yet.");
}

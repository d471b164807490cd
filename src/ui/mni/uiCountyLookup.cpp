#include "ui/mni/uiCountyLookup.h"

#include "db/VhDataSet.h"
#include "db/VhMSAccess.h"
#include "logic/mni/dmCounties.h"

#include <QFocusEvent>

TVhCountyLookupComboBox::TVhCountyLookupComboBox(TdtmCounties* counties, QWidget* parent)
    : TVhLookupComboBox(parent), FCounties(counties) {
    setObjectName(QStringLiteral("lkpCOUNTY"));
    SetClearOnDelete(true);
    SetShowTitles(false);
    if (!counties)
        return;
    TVhMSQuery* list = counties->qryCfgCounties;
    SetListSource(list, QStringLiteral("County"), {{QStringLiteral("County"), 50, QString()}});
    // SetListSource lets the box see every county once: a county stored in a
    // record shows even while the list is narrowed to another state (or to
    // nothing).
}

TVhCountyLookupComboBox::~TVhCountyLookupComboBox() = default;

void TVhCountyLookupComboBox::CountyEnter() {
    if (FCounties)
        FCounties->FilterByState(FState ? FState() : QString());
}

void TVhCountyLookupComboBox::StateChanged(const QString& state, TVhField* countyField) {
    if (FCounties)
        FCounties->ChangeState(state, countyField, currentText());
}

void TVhCountyLookupComboBox::focusInEvent(QFocusEvent* event) {
    // Coming back from the own list or from another window is no new entry.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        CountyEnter();
    TVhLookupComboBox::focusInEvent(event);
}

/*
 * Builds the small modal user-name dialog and the function that runs it. The constructor lays out
 * one upper-case edit and a default OK button. btnOKClick turns an empty edit into a cancel, and
 * ShowReadUtcIniForm reads the name from the edit only when the dialog closed as accepted.
 */
#include "ui/access/fmReadUtcIni.h"

#include "widgets/uiEditHelpers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmReadUtcIni::TfrmReadUtcIni(QWidget* parent)
    : TKorThemeForm(parent,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmReadUtcIni"));
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);

    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Username:"), this);
    label->setObjectName(QStringLiteral("lblUsername"));
    edtUsername = new QLineEdit(this);
    edtUsername->setObjectName(QStringLiteral("edtUsername"));
    SetUpperCaseInput(edtUsername);
    // The minimum width is about 24 average characters of the edit's own font, so it grows and
    // shrinks with the font.
    edtUsername->setMinimumWidth(edtUsername->fontMetrics().averageCharWidth() * 24);
    label->setBuddy(edtUsername);
    row->addWidget(label);
    row->addWidget(edtUsername, 1);
    main->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmReadUtcIni::btnOKClick);
    buttons->addWidget(btnOK);
    buttons->addStretch(1);
    main->addLayout(buttons);

    AfterConstruction();
    // The size is fixed first so that rect() is final when the window is centred on the primary
    // screen's available area; with no primary screen the window keeps its default position.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edtUsername->setFocus();
}

QString TfrmReadUtcIni::UserName() const {
    return edtUsername->text();
}

void TfrmReadUtcIni::btnOKClick() {
    // An empty name closes the dialog as rejected, so ShowReadUtcIniForm returns false just as it
    // does for Esc or the close box.
    if (edtUsername->text().isEmpty())
        reject();
    else
        accept();
}

bool ShowReadUtcIniForm(QString& userName) {
    TfrmReadUtcIni dialog;
    const bool ok = dialog.exec() == QDialog::Accepted;
    // On rejection the out parameter is emptied rather than left as the caller passed it.
    userName = ok ? dialog.UserName() : QString();
    return ok;
}

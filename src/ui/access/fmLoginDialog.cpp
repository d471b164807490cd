/*
 * Shows the modal sign-in dialog that collects a user name, a password and, when offered, a
 * request to change the password after login. ShowLoginForm titles it with the request's caption,
 * decides whether the change-password check box appears, and runs Execute, which copies the
 * entries out after exec returns and empties the password edit. While the dialog is visible it
 * disables the main window, and it enables that window again on hide or destruction, tracked in
 * FDisabledMainWindow. xbModalResult is reset on each show and set only by the Login path, and it
 * decides whether the password is handed back.
 */
#include "ui/access/fmLoginDialog.h"

#include "widgets/uiEditHelpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The product logo: a gold badge on black.
QPixmap LogoPixmap() {
    // Drawn on a fixed 72 px square; the badge coordinates are offsets within that square.
    const int size = 72;
    QPixmap pm(size, size);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath badge;
    badge.moveTo(size / 2.0, 8);
    badge.lineTo(size - 12, 18);
    badge.lineTo(size - 14, 42);
    badge.quadTo(size / 2.0, size - 6, size / 2.0, size - 6);
    badge.quadTo(14, 42, 14, 42);
    badge.lineTo(12, 18);
    badge.closeSubpath();
    p.setPen(QPen(QColor(212, 175, 55), 2.5));
    p.setBrush(QColor(40, 40, 40));
    p.drawPath(badge);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(QColor(212, 175, 55));
    // The rectangle QRect(0, 12, 72, 52) covers y 12 to 64, so the letter centres near y 38, over
    // the badge body rather than the whole square.
    p.drawText(QRect(0, 12, size, size - 20), Qt::AlignCenter, QStringLiteral("K"));
    return pm;
}

bool IsEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsEscapeKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace

TfrmLoginDialog::TfrmLoginDialog(QWidget* parent)
    : TKorStartupForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmLoginDialog"));
    setWindowTitle(QStringLiteral("Korvane Login"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(5, 5, 5, 5);
    // A fixed size makes the window resize when the check-box panel is shown or hidden.
    main->setSizeConstraint(QLayout::SetFixedSize);

    pnlLogin = new QFrame(this);
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    pnlLogin->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlLogin->setLineWidth(1);
    auto* loginLayout = new QVBoxLayout(pnlLogin);
    loginLayout->setContentsMargins(0, 0, 0, 0);
    loginLayout->setSpacing(0);

    pnlNameAndPassword = new QWidget(pnlLogin);
    pnlNameAndPassword->setObjectName(QStringLiteral("pnlNameAndPassword"));
    auto* grid = new QGridLayout(pnlNameAndPassword);
    grid->setContentsMargins(8, 8, 8, 8);
    lblUserName = new QLabel(QStringLiteral("&User Name:"), pnlNameAndPassword);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    edtUserName = new QLineEdit(pnlNameAndPassword);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    SetUpperCaseInput(edtUserName);
    lblUserName->setBuddy(edtUserName);
    lblPassword = new QLabel(QStringLiteral("&Password:"), pnlNameAndPassword);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edtPassword = new QLineEdit(pnlNameAndPassword);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    SetUpperCaseInput(edtPassword);
    SetPasswordInput(edtPassword);
    lblPassword->setBuddy(edtPassword);
    imgLogo = new QLabel(pnlNameAndPassword);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgLogo->setAutoFillBackground(true);
    QPalette logoPalette = imgLogo->palette();
    logoPalette.setColor(QPalette::Window, Qt::black);
    imgLogo->setPalette(logoPalette);
    imgLogo->setPixmap(LogoPixmap());
    imgLogo->setAlignment(Qt::AlignCenter);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edtUserName, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edtPassword, 1, 1);
    // The logo spans both rows in column 2, beside the two edits.
    grid->addWidget(imgLogo, 0, 2, 2, 1);
    grid->setColumnMinimumWidth(1, 160);
    loginLayout->addWidget(pnlNameAndPassword);

    pnlRequestChangePassword = new QWidget(pnlLogin);
    pnlRequestChangePassword->setObjectName(QStringLiteral("pnlRequestChangePassword"));
    auto* requestLayout = new QHBoxLayout(pnlRequestChangePassword);
    requestLayout->setContentsMargins(8, 0, 8, 8);
    ckRequestChangePassword =
        new QCheckBox(QStringLiteral("&Change password after login"), pnlRequestChangePassword);
    ckRequestChangePassword->setObjectName(QStringLiteral("ckRequestChangePassword"));
    requestLayout->addWidget(ckRequestChangePassword);
    loginLayout->addWidget(pnlRequestChangePassword);
    main->addWidget(pnlLogin);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 5, 0, 0);
    buttons->addStretch();
    btnLogin = new QPushButton(QStringLiteral("&Login"), pnlButtons);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    main->addWidget(pnlButtons);

    setTabOrder(edtUserName, edtPassword);
    setTabOrder(edtPassword, ckRequestChangePassword);
    setTabOrder(ckRequestChangePassword, btnLogin);
    setTabOrder(btnLogin, btnCancel);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmLoginDialog::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLoginDialog::btnCancelClick);

    // Keys reach the form first.
    edtUserName->installEventFilter(this);
    edtPassword->installEventFilter(this);
    ckRequestChangePassword->installEventFilter(this);

    // The check box stays hidden and unchecked until a caller allows it.
    SetAllowChangePassword(false);
    AfterConstruction();
}

TfrmLoginDialog::~TfrmLoginDialog() {
    // Destruction also gives the main window back, in case hideEvent was never reached.
    EnableMainWindow();
    WipeEdit(edtPassword);
}

void TfrmLoginDialog::SetAllowChangePassword(bool value) {
    FAllowChangePassword = value;
    pnlRequestChangePassword->setVisible(value);
    // A hidden box is also unchecked, so allowing it again later starts unticked.
    if (!value)
        ckRequestChangePassword->setChecked(false);
    // pnlLogin's layout makes its height that of the name-and-password panel,
    // plus the check-box panel when it is shown, plus its frame on both sides.
    pnlLogin->updateGeometry();
    // Activating the layout applies the fixed-size constraint now, so the window height changes at
    // once.
    if (QLayout* l = layout())
        l->activate();
}

bool TfrmLoginDialog::RequestChangePassword() const {
    // A tick counts only while the box is offered.
    return FAllowChangePassword && ckRequestChangePassword->isChecked();
}

bool TfrmLoginDialog::Execute(QString& userName, bool& requestChangePassword, QString& password) {
    // exec's return value is not used; xbModalResult decides the outcome, because only
    // btnLoginClick sets it true.
    exec();
    // The user name is copied even after Cancel; the password only after Login.
    userName = edtUserName->text();
    requestChangePassword = RequestChangePassword();
    password = xbModalResult ? edtPassword->text() : QString();
    WipeEdit(edtPassword);
    return xbModalResult;
}

bool TfrmLoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (IsEnterKey(event)) {
        if (watched == edtUserName) {
            // Enter in the user name moves on to the next widget in the tab order, the password.
            focusNextChild();
            return true;
        }
        // Enter in the password or on the check box logs in at once.
        if (watched == edtPassword || watched == ckRequestChangePassword) {
            btnLoginClick();
            return true;
        }
    } else if (IsEscapeKey(event) && watched == edtPassword) {
        btnCancelClick();
        return true;
    }
    return TKorStartupForm::eventFilter(watched, event);
}

void TfrmLoginDialog::showEvent(QShowEvent* event) {
    TKorStartupForm::showEvent(event);
    // The main window (if any) takes no input while the login is open.
    QWidget* main = KorMainWindow();
    // Skipped when the main window is the dialog itself or one of its ancestors, since disabling a
    // parent would disable the dialog too, and when it is already disabled, so a window disabled
    // elsewhere is not enabled again later.
    if (main && main != this && !main->isAncestorOf(this) && main->isEnabled()) {
        main->setEnabled(false);
        FDisabledMainWindow = main;
    }
    // Reset on each show, so any close other than Login counts as cancel.
    xbModalResult = false;
    edtUserName->setFocus();
}

void TfrmLoginDialog::hideEvent(QHideEvent* event) {
    EnableMainWindow();
    TKorStartupForm::hideEvent(event);
}

void TfrmLoginDialog::changeEvent(QEvent* event) {
    TKorStartupForm::changeEvent(event);
    // Repaints when the dialog becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        update();
}

void TfrmLoginDialog::EnableMainWindow() {
    // The pointer is cleared after enabling, so hideEvent and the destructor together enable the
    // window only once.
    if (FDisabledMainWindow) {
        FDisabledMainWindow->setEnabled(true);
        FDisabledMainWindow = nullptr;
    }
}

void TfrmLoginDialog::btnLoginClick() {
    // Set before accept so Execute sees it once exec returns.
    xbModalResult = true;
    accept();
}

void TfrmLoginDialog::btnCancelClick() {
    reject();
}

bool ShowLoginForm(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) {
    TfrmLoginDialog dlg;
    // The caption of the request follows the fixed title prefix.
    dlg.setWindowTitle(QStringLiteral("Korvane Login: ") + request.Caption);
    dlg.SetAllowChangePassword(request.AllowChangePassword);
    QString password;
    const bool ok = dlg.Execute(answer.UserName, answer.RequestChangePassword, password);
    // The password is moved in only on success and emptied otherwise, while UserName and
    // RequestChangePassword are filled either way.
    answer.Password = ok ? std::move(password) : QString();
    return ok;
}

/*
 * Builds and runs a modal dialog that changes one user's password through the callbacks held in
 * TPasswordChecks. The constructor stacks four panels (message, user name, old password, new
 * password with confirmation) above the buttons, and filters the Enter key in the password edits
 * so that Enter walks from field to field and finally presses OK. ShowChangePasswordForm sets the
 * message, whether the old password is required, and then the user, which may throw before any
 * window appears, and only then calls Execute. btnOKClick checks the old password, then that the
 * two new entries match, then calls UpdateUserPassword, and accepts only when that succeeds. The
 * password edits are emptied when the dialog is shown, after exec returns and in the destructor.
 */
#include "ui/access/fmChangePasswordDlg.h"

#include "core/utErrors.h"
#include "core/utUserPrompts.h"
#include "widgets/uiEditHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The warning texts are plain literals, turned into QString with fromLatin1 where they are shown.
const char* const MsgOldPasswordIncorrect = "The old password is incorrect.";
const char* const MsgPasswordsDiffer =
    "The passwords you typed do not match. Type the same \r\npassword in both text boxes.";
const char* const MsgUnableToUpdate = "Unable to update password.";

// Puts the label in column 0 and the edit in column 1 of the given row; the buddy link lets the
// label's & mnemonic move focus to the edit.
QLabel* AddLabel(QWidget* panel, QGridLayout* grid, int row, const QString& text, QLineEdit* buddy,
                 const QString& name) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    label->setBuddy(buddy);
    grid->addWidget(label, row, 0);
    grid->addWidget(buddy, row, 1);
    return label;
}

// All three password edits are made here, so the old, new and confirm entries get the same input
// settings.
QLineEdit* NewPasswordEdit(QWidget* panel, const QString& name) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    SetUpperCaseInput(edit);
    SetPasswordInput(edit);
    return edit;
}

// Zero margins let the separate panels stack without extra indentation; column 1 keeps the edits
// at least 170 px wide, and column 0 is widened later by AlignLabelColumns.
QGridLayout* PanelGrid(QWidget* panel) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(1, 170);
    return grid;
}

} // namespace

TfrmChangePasswordDlg::TfrmChangePasswordDlg(const TPasswordChecks& checks, QWidget* parent)
    : TKorThemeForm(parent), FChecks(checks) {
    setObjectName(QStringLiteral("frmChangePasswordDlg"));
    setWindowTitle(QStringLiteral("Change Password"));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    // SetFixedSize makes the dialog take its layout's size hint, so hiding the message or
    // old-password panel shrinks the window instead of leaving a gap.
    main->setSizeConstraint(QLayout::SetFixedSize);

    pnlMessage = new QWidget(this);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto* messageLayout = new QVBoxLayout(pnlMessage);
    messageLayout->setContentsMargins(0, 0, 0, 4);
    lblMessage = new QLabel(QStringLiteral("Your password has expired. Please enter a new one."), pnlMessage);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    // Plain text, so a message handed in by the caller is never read as rich-text markup.
    lblMessage->setTextFormat(Qt::PlainText);
    messageLayout->addWidget(lblMessage);
    main->addWidget(pnlMessage);

    pnlUserName = new QWidget(this);
    pnlUserName->setObjectName(QStringLiteral("pnlUserName"));
    QGridLayout* userGrid = PanelGrid(pnlUserName);
    edtUserName = new QLineEdit(pnlUserName);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    // Display only: the name is set through SetUserName, which checks it first, and NoFocus keeps
    // this edit out of the tab chain.
    edtUserName->setReadOnly(true);
    edtUserName->setFocusPolicy(Qt::NoFocus);
    AddLabel(pnlUserName, userGrid, 0, QStringLiteral("User Name"), edtUserName,
             QStringLiteral("lblUserName"));
    main->addWidget(pnlUserName);

    pnlOldPassword = new QWidget(this);
    pnlOldPassword->setObjectName(QStringLiteral("pnlOldPassword"));
    QGridLayout* oldGrid = PanelGrid(pnlOldPassword);
    edtOldPassword = NewPasswordEdit(pnlOldPassword, QStringLiteral("edtOldPassword"));
    AddLabel(pnlOldPassword, oldGrid, 0, QStringLiteral("&Old Password"), edtOldPassword,
             QStringLiteral("lblOldPassword"));
    main->addWidget(pnlOldPassword);

    pnlNewPassword = new QWidget(this);
    pnlNewPassword->setObjectName(QStringLiteral("pnlNewPassword"));
    QGridLayout* newGrid = PanelGrid(pnlNewPassword);
    edtNewPassword = NewPasswordEdit(pnlNewPassword, QStringLiteral("edtNewPassword"));
    edtConfirmNewPassword = NewPasswordEdit(pnlNewPassword, QStringLiteral("edtConfirmNewPassword"));
    AddLabel(pnlNewPassword, newGrid, 0, QStringLiteral("&New Password"), edtNewPassword,
             QStringLiteral("lblNewPassword"));
    AddLabel(pnlNewPassword, newGrid, 1, QStringLiteral("&Confirm New Password"), edtConfirmNewPassword,
             QStringLiteral("lblConfirmNewPassword"));
    main->addWidget(pnlNewPassword);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), pnlButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addWidget(pnlButtons);

    // The chain starts at the old password; when its panel is hidden, Qt's tab focus skips it and
    // the chain begins at the new password.
    setTabOrder(edtOldPassword, edtNewPassword);
    setTabOrder(edtNewPassword, edtConfirmNewPassword);
    setTabOrder(edtConfirmNewPassword, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &TfrmChangePasswordDlg::btnOKClick);
    // Cancel closes without any check, so Execute returns false.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Keys reach the form first.
    edtOldPassword->installEventFilter(this);
    edtNewPassword->installEventFilter(this);
    edtConfirmNewPassword->installEventFilter(this);

    // Defaults that callers override through the setters: no user, an empty message that hides the
    // message panel and replaces the placeholder text, and the old password asked for.
    FUserName.clear();
    SetPasswordMessage(QString());
    SetRequireOldPassword(true);
    AfterConstruction();
    // Runs after all panels exist, because it measures every label.
    AlignLabelColumns();
}

void TfrmChangePasswordDlg::AlignLabelColumns() {
    // The edits of the separate panels line up: every label column is as
    // wide as the widest label.
    const QList<QWidget*> panels{pnlUserName, pnlOldPassword, pnlNewPassword};
    // Example: labels 60, 95 and 140 px wide give every grid a column-0 minimum of 140, so all
    // edits start at the same x.
    int width = 0;
    for (QWidget* panel : panels) {
        // Direct children only: each label is parented to its own panel, so only that panel's
        // labels are measured.
        for (QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            width = qMax(width, label->sizeHint().width());
    }
    for (QWidget* panel : panels) {
        if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
            grid->setColumnMinimumWidth(0, width);
    }
}

void TfrmChangePasswordDlg::changeEvent(QEvent* event) {
    TKorThemeForm::changeEvent(event);
    // A new font changes the labels' size hints, so the common width is measured again.
    if (event->type() == QEvent::FontChange)
        AlignLabelColumns();
}

TfrmChangePasswordDlg::~TfrmChangePasswordDlg() {
    // A final wipe for the case where the dialog is destroyed without passing through Execute.
    WipePasswords();
}

void TfrmChangePasswordDlg::SetUserName(const QString& value) {
    // An empty callback means names cannot be checked, and that is treated as an error rather than
    // accepting any name.
    if (!FChecks.CheckUserExists)
        throw Exception(QStringLiteral("The change-password dialog has no way to look up users."));
    if (!FChecks.CheckUserExists(value))
        throw Exception(QStringLiteral("User '") + value.toUpper() + QStringLiteral("' does not exist."));
    // The check gets the name as given, but it is stored and shown upper-cased: "smith" is checked
    // as "smith" and kept as "SMITH".
    FUserName = value.toUpper();
    edtUserName->setText(FUserName);
}

void TfrmChangePasswordDlg::SetRequireOldPassword(bool value) {
    FRequireOldPassword = value;
    // The hidden panel also drops out of the fixed-size layout, and btnOKClick skips the
    // old-password check while this is false.
    pnlOldPassword->setVisible(value);
}

void TfrmChangePasswordDlg::SetPasswordMessage(const QString& value) {
    FPasswordMessage = value;
    lblMessage->setText(value);
    pnlMessage->setVisible(!value.isEmpty());
}

bool TfrmChangePasswordDlg::Execute() {
    // The result is taken first so the edits are emptied whether the dialog was accepted or
    // cancelled.
    const bool changed = exec() == QDialog::Accepted;
    WipePasswords();
    return changed;
}

void TfrmChangePasswordDlg::WipePasswords() {
    WipeEdit(edtOldPassword);
    WipeEdit(edtNewPassword);
    WipeEdit(edtConfirmNewPassword);
}

// Focus goes to the first password field that is visible.
void TfrmChangePasswordDlg::FocusFirstPassword() {
    if (FRequireOldPassword)
        edtOldPassword->setFocus();
    else
        edtNewPassword->setFocus();
}

void TfrmChangePasswordDlg::showEvent(QShowEvent* event) {
    TKorThemeForm::showEvent(event);
    // Clears anything left from an earlier showing before the first field gets focus.
    WipePasswords();
    FocusFirstPassword();
}

bool TfrmChangePasswordDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves old → new → confirm; in the confirm field it clicks OK, running the same
        // checks as the mouse. Returning true keeps the key from reaching the edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtOldPassword) {
                edtNewPassword->setFocus();
                return true;
            }
            if (watched == edtNewPassword) {
                edtConfirmNewPassword->setFocus();
                return true;
            }
            if (watched == edtConfirmNewPassword) {
                btnOK->click();
                return true;
            }
        }
    }
    // Other keys and events pass on unchanged.
    return TKorThemeForm::eventFilter(watched, event);
}

void TfrmChangePasswordDlg::btnOKClick() {
    // Problems are shown inside the dialog, which stays open; nothing may
    // leave this handler by an exception (it runs inside the event loop).
    try {
        // A missing CheckUserPassWord callback counts as a wrong old password; all three edits are
        // then cleared and focus returns to the first visible field.
        if (FRequireOldPassword &&
            !(FChecks.CheckUserPassWord && FChecks.CheckUserPassWord(FUserName, edtOldPassword->text()))) {
            ShowWarning(QString::fromLatin1(MsgOldPasswordIncorrect));
            WipePasswords();
            FocusFirstPassword();
            return;
        }
        // Compared exactly as typed. On a mismatch only the two new entries are cleared, and the
        // old password stays.
        if (edtNewPassword->text() != edtConfirmNewPassword->text()) {
            ShowWarning(QString::fromLatin1(MsgPasswordsDiffer));
            WipeEdit(edtNewPassword);
            WipeEdit(edtConfirmNewPassword);
            edtNewPassword->setFocus();
            return;
        }
        QString message;
        // A missing callback counts as failure; the callback may fill `message` with its reason.
        const bool updated = FChecks.UpdateUserPassword &&
                             FChecks.UpdateUserPassword(FUserName, edtNewPassword->text(), message);
        if (updated) {
            accept();
            return;
        }
        // The fixed text is used only when the callback leaves `message` empty.
        ShowWarning(message.isEmpty() ? QString::fromLatin1(MsgUnableToUpdate) : message);
    } catch (const Exception& e) {
        ShowWarning(e.Message());
    } catch (const std::exception& e) {
        ShowWarning(QString::fromUtf8(e.what()));
    }
    // Reached after a failed update or a caught exception: the new entries are cleared and the old
    // password is kept for another try.
    WipeEdit(edtNewPassword);
    WipeEdit(edtConfirmNewPassword);
    edtNewPassword->setFocus();
}

bool ShowChangePasswordForm(const TChangePasswordRequest& request) {
    // On the stack, so the dialog is freed on return, including when SetUserName throws.
    TfrmChangePasswordDlg dlg(request.Checks);
    dlg.SetPasswordMessage(request.Message);
    dlg.SetRequireOldPassword(request.RequireOldPassword);
    // Set last, after the message and the old-password setting; an unknown user throws here,
    // before the dialog is shown.
    dlg.SetUserName(request.UserName);
    return dlg.Execute();
}

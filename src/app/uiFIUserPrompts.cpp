/*
 * Each dialog request from the logic is passed to RunModal as a lambda that opens the matching
 * subsystem form with the caller's arguments by reference. RunModal's boolean is returned
 * unchanged, so a form can fill answer, userName or fields in place.
 */
#include "app/uiFIUserPrompts.h"

#include "app/fmMobileConfig.h"
#include "ui/access/fmChangePasswordDlg.h"
#include "ui/access/fmLoginDialog.h"
#include "ui/access/fmReadUtcIni.h"

bool TFIUserPrompts::ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) {
    return RunModal([&] { return ShowLoginForm(request, answer); });
}

bool TFIUserPrompts::ShowChangePasswordDialog(const TChangePasswordRequest& request) {
    return RunModal([&] { return ShowChangePasswordForm(request); });
}

bool TFIUserPrompts::ShowVerifyModuleUserDialog(QString& userName) {
    return RunModal([&] { return ShowReadUtcIniForm(userName); });
}

bool TFIUserPrompts::ShowMobileConfigDialog(QList<TMobileConfigField>& fields) {
    return RunModal([&] { return ShowMobileConfigForm(fields); });
}

#pragma once
// The program's prompt implementation: the Qt message boxes, input boxes and
// timed notice of TQtUserPrompts, and every dialog the logic can ask for,
// each a form of its subsystem:
//
//   ShowLoginDialog             TfrmLoginDialog        (ui/access/fmLoginDialog.h)
//   ShowChangePasswordDialog    TfrmChangePasswordDlg  (ui/access/fmChangePasswordDlg.h)
//   ShowVerifyModuleUserDialog  TfrmReadUtcIni         (ui/access/fmReadUtcIni.h)
//   ShowMobileConfigDialog      TfrmMobileConfig       (app/fmMobileConfig.h)
//
// The program installs one at start-up:
//
//   TFIUserPrompts prompts;      // installs itself, restores the previous one on destruction

#include "widgets/uiUserPrompts.h"

class TFIUserPrompts final : public TQtUserPrompts {
public:
    explicit TFIUserPrompts(bool install = true) : TQtUserPrompts(install) {}

    bool ShowLoginDialog(const TLoginDialogRequest& request, TLoginDialogAnswer& answer) override;
    bool ShowChangePasswordDialog(const TChangePasswordRequest& request) override;
    bool ShowVerifyModuleUserDialog(QString& userName) override;
    bool ShowMobileConfigDialog(QList<TMobileConfigField>& fields) override;
};

#pragma once
// Keeping secrets out of everything the program shows or writes.
//
// MaskSecrets hides the value of every password item in a text: a key that
// ends in "Password" or "Pwd" (any letter case, for example "Password",
// "PWD", "OldPassword") followed by '=' or ':' (white space, line ends too,
// allowed around it, as a connection string's items are trimmed).  It finds
// such keys anywhere, also where the ';' before them is missing ("Data
// Source=/x.db Password=..."), so it serves connection strings, messages
// that quote them, check output, logs and crash reports alike.  The value
// hidden runs to the next ';', line end or end of text; in a value that
// begins with a brace ({...}, as ODBC writes them) or a double or single
// quote, a ';' or line end before the closing brace or quote does not end it.
// It becomes "***", so masking a masked text changes nothing.  Runs in linear
// time.

#include <QString>

QString MaskSecrets(const QString& text);

// Puts MaskSecrets in front of the Qt message handler installed now (the
// default one when there is none): every log line of the process (qWarning
// and its kin, from the program or from Qt) is masked before it is written.
// Call once, early in main.
void InstallSecretMaskingMessageHandler();

// The text that replaces a hidden value.
inline constexpr const char* MaskedSecret = "***";

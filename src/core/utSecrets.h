#pragma once
// Keeping secrets out of everything the program shows or writes.
//
// MaskSecrets hides the value of every password item in a text: a key that
// ends in "Password" or "Pwd" (any letter case, for example "Password",
// "PWD", "OldPassword") followed by '=' (blanks allowed around it).  It finds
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

// The text that replaces a hidden value.
inline constexpr const char* MaskedSecret = "***";

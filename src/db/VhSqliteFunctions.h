#pragma once
// SQL functions that the program's statements call and that SQLite lacks.
// They are registered on every SQLite connection right after it opens:
//   SOUNDEX(text)
//   fnvh_GetUniqueID(guid text)      the unique key of a GUID (utUniqueKey.h)
//   fnvh_IsJuvenile2(date of birth, reference date, current date, age group)
//                                    1 or 0 by the juvenile ages of SHAREDINI
//                                    (VhLocalRoutines.h, VhIsJuvenile)

struct sqlite3;

// Registers the program's functions on an open SQLite handle.  Raises
// EDatabaseError when a registration fails.
void InstallSqliteFunctions(sqlite3* db);

// American Soundex code of a text (4 characters, empty for a text without
// letters), as SOUNDEX() gives it on the other back ends.
#include <QString>
QString SoundexCode(const QString& text);

#pragma once

#include <QString>

namespace kelvarin::Texts {

// The text for an English key, looked up in the application's translations; the key itself
// when there is none.
QString text(const char* key);

// A counted text whose key holds "%lld" ("%lld files"). With a translation, the translated
// text; without one, the English key with the count written in the current locale's grouping
// and the noun right after it inflected for the count ("1 file", "1,024 files").
QString counted(const char* key, qint64 count);

// A key with one "%@" placeholder filled with `argument` ("%@ is disconnected").
QString filled(const char* key, const QString& argument);

} // namespace kelvarin::Texts

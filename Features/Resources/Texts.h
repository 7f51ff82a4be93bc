#pragma once

#include <QString>

#include <span>

namespace kelvarin::Texts {

// A text the program shows as written elsewhere but that names the other platform, with the
// wording a Linux user reads instead. The key is the text as the views and models look it up.
struct LinuxWording {
    const char* key;
    const char* wording;
};

// Every such text, one row each.
std::span<const LinuxWording> linuxWordings();

// The Linux wording of a key; a null string when the key keeps its own wording.
QString linuxWording(const char* key);

// Installs, once per process, the translator that answers every context (views and models look
// texts up under their own) with the Linux wording of the keys above.
void installLinuxWording();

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

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <chrono>
#include <string>

namespace kelvarin::RelativeDates {

// Dates are written in words of the interface's language, English, its only one, as a desktop
// writes them for an application without the user's language; numbers keep the user's form.

// `then` as seen from `now`, both seconds since 1970, in the named style with full unit names, its
// numbers in the locale's form: "now" within a minute, then "5 minutes ago", "3 hours ago",
// "yesterday", "4 days ago", "last week", "3 weeks ago", "last month", "last year"; a later `then`
// reads "in 5 minutes", "tomorrow". The unit is the largest whole one in the interval, so two hours
// across midnight are "2 hours ago". Empty when ICU cannot format.
std::string text(double then, double now, const char* locale);

// `then` as seen from `now` in the numeric style, its numbers in the locale's form: "1 day ago",
// "2 weeks ago", "0 seconds ago"; a later `then` reads as `now`. Empty when ICU cannot format.
std::string numericText(double then, double now, const char* locale);
QString numericText(std::chrono::system_clock::time_point then, std::chrono::system_clock::time_point now);

// The same in the program's locale.
QString text(std::chrono::system_clock::time_point then, std::chrono::system_clock::time_point now);
QString text(const QDateTime& then, const QDateTime& now);

// The locale to write a date with day or month names in: English in the user's region.
QLocale wordsLocale(const QLocale& user = QLocale());
// The same as an ICU name for an ICU locale name ("de_DE" gives "en_DE"): the region keeps its order
// of day and month and its clock. The C and POSIX locales name no region: plain English.
std::string wordsLocaleName(const char* locale);

} // namespace kelvarin::RelativeDates

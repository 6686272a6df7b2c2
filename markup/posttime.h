// The date-and-time text of the posting-time line, written the way the
// system's regional settings ask for it: the short date, then (unless the
// time is exactly midnight) one space and the long time.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

struct RegionalSettings
{
    // Short date pattern. Letters: d, dd (day), ddd, dddd (day name), M, MM
    // (month), MMM, MMMM (month name), yy (two-digit year), yyyy (four-digit
    // year; y and yyy count as yy and yyyy). A '/' prints dateSeparator; text
    // in single quotes is literal ('' is a quote); any other character prints
    // as it is.
    QString shortDatePattern = QStringLiteral("yyyy/M/d");
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    bool twelveHourClock = false;
    bool leadingZeroHours = true;
    QString amMarker = QStringLiteral("AM");
    QString pmMarker = QStringLiteral("PM");
    bool markerBeforeTime = false;
    // Names for ddd/dddd (Monday first) and MMM/MMMM (January first). A name
    // that is missing prints as the number instead.
    QStringList shortDayNames, longDayNames, shortMonthNames, longMonthNames;

    bool operator==(const RegionalSettings &) const = default;
};

// The short date; then, unless hours, minutes and seconds are all zero, one
// space and hour, separator, 2-digit minutes, separator, 2-digit seconds. On a
// 12-hour clock the hour runs 1-12 and the marker stands before the time
// (followed by a space) or after it (preceded by a space).
QString formatDateTime(const QDateTime &when, const RegionalSettings &settings);

// The settings as a locale gives them: its short date format and its long
// time format (12-hour clock when that format shows a morning/afternoon
// marker with an 'h' hour, leading zero when the hour is written with two
// letters, marker position as written).
RegionalSettings regionalSettings(const QLocale &locale);
// The running system's settings: regionalSettings(QLocale::system()).
RegionalSettings systemRegionalSettings();

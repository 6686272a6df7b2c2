#include "markup/posttime.h"

#include <gtest/gtest.h>

namespace {

const QDate kDate(2024, 3, 5); // a Tuesday

RegionalSettings settings24(bool leadingZero)
{
    RegionalSettings s;
    s.shortDatePattern = QStringLiteral("yyyy/MM/dd");
    s.dateSeparator = QStringLiteral("-");
    s.twelveHourClock = false;
    s.leadingZeroHours = leadingZero;
    return s;
}

RegionalSettings settings12(bool markerBefore, bool leadingZero)
{
    RegionalSettings s;
    s.shortDatePattern = QStringLiteral("M/d/yy");
    s.dateSeparator = QStringLiteral("/");
    s.twelveHourClock = true;
    s.leadingZeroHours = leadingZero;
    s.markerBeforeTime = markerBefore;
    s.amMarker = QStringLiteral("AM");
    s.pmMarker = QStringLiteral("PM");
    return s;
}

RegionalSettings zhTwLike()
{
    RegionalSettings s;
    s.shortDatePattern = QStringLiteral("yyyy/M/d");
    s.dateSeparator = QStringLiteral("/");
    s.timeSeparator = QStringLiteral(":");
    s.twelveHourClock = true;
    s.leadingZeroHours = false;
    s.markerBeforeTime = true;
    s.amMarker = QStringLiteral("上午");
    s.pmMarker = QStringLiteral("下午");
    return s;
}

RegionalSettings withDatePattern(const char *pattern, const char *separator)
{
    RegionalSettings s = settings24(true);
    s.shortDatePattern = QString::fromUtf8(pattern);
    s.dateSeparator = QString::fromUtf8(separator);
    s.shortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longDayNames = QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return s;
}

TEST(FormatDateTime, FixedSettings)
{
    struct Row
    {
        const char *why;
        RegionalSettings settings;
        QTime time;
        const char *expected;
    };
    const Row rows[] = {
        {"24-hour with leading zero", settings24(true), QTime(9, 5, 7), "2024-03-05 09:05:07"},
        {"24-hour without leading zero", settings24(false), QTime(9, 5, 7), "2024-03-05 9:05:07"},
        {"24-hour afternoon", settings24(false), QTime(23, 59, 59), "2024-03-05 23:59:59"},
        {"12-hour, marker after", settings12(false, false), QTime(13, 5, 7), "3/5/24 1:05:07 PM"},
        {"12-hour, marker before", settings12(true, false), QTime(9, 5, 7), "3/5/24 AM 9:05:07"},
        {"12-hour with leading zero", settings12(false, true), QTime(1, 2, 3), "3/5/24 01:02:03 AM"},
        {"hour 0 shows as 12", settings12(false, false), QTime(0, 30, 0), "3/5/24 12:30:00 AM"},
        {"noon is PM", settings12(false, false), QTime(12, 0, 1), "3/5/24 12:00:01 PM"},
        {"midnight: date only", settings12(false, false), QTime(0, 0, 0), "3/5/24"},
        {"milliseconds do not count", settings24(true), QTime(0, 0, 0, 999), "2024-03-05"},
        {"one second past midnight", settings24(false), QTime(0, 0, 1), "2024-03-05 0:00:01"},
        {"zh_TW-like afternoon", zhTwLike(), QTime(13, 5, 9), "2024/3/5 下午 1:05:09"},
        {"zh_TW-like morning", zhTwLike(), QTime(11, 59, 0), "2024/3/5 上午 11:59:00"},
        {"zh_TW-like midnight", zhTwLike(), QTime(0, 0), "2024/3/5"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(formatDateTime(QDateTime(kDate, row.time), row.settings), QString::fromUtf8(row.expected)) << row.why;
}

TEST(FormatDateTime, TimeSeparator)
{
    RegionalSettings s = settings24(true);
    s.timeSeparator = QStringLiteral(".");
    EXPECT_EQ(formatDateTime(QDateTime(kDate, QTime(13, 5, 7)), s), QStringLiteral("2024-03-05 13.05.07"));
}

TEST(FormatDateTime, ShortDatePatterns)
{
    struct Row
    {
        const char *pattern;
        const char *separator;
        const char *expected;
    };
    const Row rows[] = {
        {"d/M/yy", ".", "5.3.24"},
        {"dd/MM/yyyy", ". ", "05. 03. 2024"},
        {"y/yyy", "/", "24/2024"},
        {"yyyy'年'M'月'd'日'", "/", "2024年3月5日"},
        {"'d/M' d/M", "-", "d/M 5-3"},
        {"d''M", "/", "5'3"},
        {"yyyy-MM-dd", "/", "2024-03-05"},
        {"dddd d MMM yyyy", "/", "Tuesday 5 Mar 2024"},
        {"ddd d MMMM", "/", "5 5 3"}, // no names given: numbers
    };
    for (const Row &row : rows) {
        const RegionalSettings s = withDatePattern(row.pattern, row.separator);
        EXPECT_EQ(formatDateTime(QDateTime(kDate, QTime(0, 0)), s), QString::fromUtf8(row.expected)) << row.pattern;
    }
}

TEST(RegionalSettingsOfLocale, ReadsDateAndTimeSettings)
{
    struct Row
    {
        QLocale locale;
        const char *datePattern;
        const char *dateSeparator;
        const char *timeSeparator;
        bool twelveHour, leadingZero, markerBefore;
        const char *formatted; // 2024-03-05 13:05:09
    };
    const Row rows[] = {
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), "yyyy/M/d", "/", ":", true,
         false, true, "2024/3/5 下午 1:05:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yy", "/", ":", true, false, false, "3/5/24 1:05:09 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "dd/MM/yy", ".", ":", false, true, false, "05.03.24 13:05:09"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "d/M/yyyy", ".", ".", false, false, false, "5.3.2024 13.05.09"},
        // Letters between the fields of the long time (1시 5분): the separator
        // comes from the short time format.
        {QLocale(QLocale::Korean, QLocale::SouthKorea), "yy/M/d'.'", ". ", ":", true, false, true,
         "24. 3. 5. 오후 1:05:09"},
    };
    for (const Row &row : rows) {
        const RegionalSettings s = regionalSettings(row.locale);
        const QString name = row.locale.name();
        EXPECT_EQ(s.shortDatePattern, QString::fromUtf8(row.datePattern)) << name.toStdString();
        EXPECT_EQ(s.dateSeparator, QString::fromUtf8(row.dateSeparator)) << name.toStdString();
        EXPECT_EQ(s.timeSeparator, QString::fromUtf8(row.timeSeparator)) << name.toStdString();
        EXPECT_EQ(s.twelveHourClock, row.twelveHour) << name.toStdString();
        EXPECT_EQ(s.leadingZeroHours, row.leadingZero) << name.toStdString();
        EXPECT_EQ(s.twelveHourClock && s.markerBeforeTime, row.markerBefore) << name.toStdString();
        EXPECT_EQ(s.amMarker, row.locale.amText());
        EXPECT_EQ(s.pmMarker, row.locale.pmText());
        EXPECT_EQ(formatDateTime(QDateTime(kDate, QTime(13, 5, 9)), s), QString::fromUtf8(row.formatted))
            << name.toStdString();
    }
}

TEST(RegionalSettingsOfLocale, MonthAndDayNamesComeFromTheLocale)
{
    // The C locale's short date is "d MMM yyyy": blank as separator, month name.
    const RegionalSettings s = regionalSettings(QLocale::c());
    EXPECT_EQ(s.dateSeparator, QStringLiteral(" "));
    EXPECT_EQ(formatDateTime(QDateTime(kDate, QTime(0, 0)), s), QStringLiteral("5 Mar 2024"));
}

} // namespace

#include "markup/posttime.h"

#include <QList>

namespace {

// A piece of a locale's date or time pattern: a run of one pattern letter, or
// literal text (quoted or not).
struct Token
{
    QChar letter; // null for literal text
    int count = 0;
    QString text;
    bool quoted = false;
};

// Splits a pattern in the locale's syntax: runs of the letters in `fields`;
// text in single quotes ('' is a quote); anything else literal, one token per
// character.
QList<Token> tokenize(const QString &pattern, QStringView fields)
{
    QList<Token> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            Token t;
            t.quoted = true;
            ++i;
            if (i < pattern.size() && pattern[i] == QLatin1Char('\'')) { // '' outside quotes
                t.text = QStringLiteral("'");
                ++i;
            } else {
                while (i < pattern.size()) {
                    if (pattern[i] == QLatin1Char('\'')) {
                        if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    t.text += pattern[i++];
                }
            }
            tokens.append(t);
        } else if (fields.contains(c)) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            tokens.append({c, static_cast<int>(j - i), {}, false});
            i = j;
        } else {
            tokens.append({QChar(), 0, QString(c), false});
            ++i;
        }
    }
    return tokens;
}

QString quoted(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The locale's short date format in the settings' form: the text between the
// first two fields is the date separator, and wherever it stands between two
// fields it is written as '/'. All other literal text is quoted.
void readShortDate(const QString &format, RegionalSettings &s)
{
    const QList<Token> tokens = tokenize(format, u"dMy");
    QList<qsizetype> fieldAt;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        if (!tokens[i].letter.isNull())
            fieldAt.append(i);

    auto literalBetween = [&](qsizetype a, qsizetype b, bool *anyQuoted) {
        QString text;
        for (qsizetype i = a + 1; i < b; ++i) {
            text += tokens[i].text;
            *anyQuoted = *anyQuoted || tokens[i].quoted;
        }
        return text;
    };

    s.dateSeparator = QStringLiteral("/");
    bool hasSeparator = false;
    if (fieldAt.size() >= 2) {
        bool anyQuoted = false;
        const QString sep = literalBetween(fieldAt[0], fieldAt[1], &anyQuoted);
        if (!sep.isEmpty() && !anyQuoted) {
            s.dateSeparator = sep;
            hasSeparator = true;
        }
    }

    QString pattern;
    QString literal;
    bool literalQuoted = false;
    bool afterField = false;
    auto flushLiteral = [&](bool beforeField) {
        if (literal.isEmpty())
            return;
        if (hasSeparator && afterField && beforeField && !literalQuoted && literal == s.dateSeparator)
            pattern += QLatin1Char('/');
        else
            pattern += quoted(literal);
        literal.clear();
        literalQuoted = false;
    };
    for (const Token &t : tokens) {
        if (t.letter.isNull()) {
            literal += t.text;
            literalQuoted = literalQuoted || t.quoted;
            continue;
        }
        flushLiteral(true);
        pattern += QString(t.count, t.letter);
        afterField = true;
    }
    flushLiteral(false);
    s.shortDatePattern = pattern;
}

// Text between the hour and the minute field, or empty when the format has
// no such pair or only letters stand between them (as in 9時05分).
QString timeSeparatorOf(const QList<Token> &tokens)
{
    qsizetype hour = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QChar l = tokens[i].letter;
        if (l == QLatin1Char('h') || l == QLatin1Char('H')) {
            hour = i;
        } else if (l == QLatin1Char('m') && hour >= 0) {
            QString sep;
            for (qsizetype k = hour + 1; k < i; ++k)
                sep += tokens[k].text;
            for (const QChar c : sep)
                if (c.isLetter())
                    return {};
            return sep;
        } else if (!l.isNull()) {
            hour = -1;
        }
    }
    return {};
}

void readTime(const QString &longFormat, const QString &shortFormat, RegionalSettings &s)
{
    // a/A (with an optional p/P) is the morning/afternoon marker; B is the
    // day period of some locales' data, shown with the same marker.
    constexpr QStringView kFields = u"hHmsztaApPB";
    const QList<Token> tokens = tokenize(longFormat, kFields);
    qsizetype hour = -1, marker = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QChar l = tokens[i].letter;
        if (hour < 0 && (l == QLatin1Char('h') || l == QLatin1Char('H')))
            hour = i;
        if (marker < 0 && (l == QLatin1Char('a') || l == QLatin1Char('A') || l == QLatin1Char('B')))
            marker = i;
    }
    if (hour >= 0) {
        s.twelveHourClock = marker >= 0 && tokens[hour].letter == QLatin1Char('h');
        s.leadingZeroHours = tokens[hour].count >= 2;
        s.markerBeforeTime = marker >= 0 && marker < hour;
    }
    QString sep = timeSeparatorOf(tokens);
    if (sep.isEmpty())
        sep = timeSeparatorOf(tokenize(shortFormat, kFields));
    s.timeSeparator = sep.isEmpty() ? QStringLiteral(":") : sep;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString nameOr(const QStringList &names, int index, int number)
{
    return index >= 0 && index < names.size() ? names[index] : QString::number(number);
}

QString formatDate(const QDate &date, const RegionalSettings &s)
{
    QString out;
    const QString &p = s.shortDatePattern;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == QLatin1Char('\'')) {
            ++i;
            if (i < p.size() && p[i] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                ++i;
                continue;
            }
            while (i < p.size()) {
                if (p[i] == QLatin1Char('\'')) {
                    if (i + 1 < p.size() && p[i + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += p[i++];
            }
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += s.dateSeparator;
            ++i;
            continue;
        }
        if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < p.size() && p[j] == c)
            ++j;
        const auto count = j - i;
        i = j;
        if (c == QLatin1Char('d')) {
            const int day = date.day();
            if (count == 1)
                out += QString::number(day);
            else if (count == 2)
                out += twoDigits(day);
            else
                out += nameOr(count == 3 ? s.shortDayNames : s.longDayNames, date.dayOfWeek() - 1, day);
        } else if (c == QLatin1Char('M')) {
            const int month = date.month();
            if (count == 1)
                out += QString::number(month);
            else if (count == 2)
                out += twoDigits(month);
            else
                out += nameOr(count == 3 ? s.shortMonthNames : s.longMonthNames, month - 1, month);
        } else if (count <= 2) {
            out += twoDigits(date.year() % 100);
        } else {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        }
    }
    return out;
}

QString formatTime(const QTime &time, const RegionalSettings &s)
{
    int hour = time.hour();
    if (s.twelveHourClock) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString text = s.leadingZeroHours ? twoDigits(hour) : QString::number(hour);
    text += s.timeSeparator + twoDigits(time.minute()) + s.timeSeparator + twoDigits(time.second());
    if (!s.twelveHourClock)
        return text;
    const QString &marker = time.hour() < 12 ? s.amMarker : s.pmMarker;
    return s.markerBeforeTime ? marker + QLatin1Char(' ') + text : text + QLatin1Char(' ') + marker;
}

} // namespace

QString formatDateTime(const QDateTime &when, const RegionalSettings &settings)
{
    QString text = formatDate(when.date(), settings);
    const QTime time = when.time();
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += QLatin1Char(' ') + formatTime(time, settings);
    return text;
}

RegionalSettings regionalSettings(const QLocale &locale)
{
    RegionalSettings s;
    readShortDate(locale.dateFormat(QLocale::ShortFormat), s);
    readTime(locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat), s);
    s.amMarker = locale.amText();
    s.pmMarker = locale.pmText();
    for (int day = 1; day <= 7; ++day) {
        s.shortDayNames.append(locale.dayName(day, QLocale::ShortFormat));
        s.longDayNames.append(locale.dayName(day, QLocale::LongFormat));
    }
    for (int month = 1; month <= 12; ++month) {
        s.shortMonthNames.append(locale.monthName(month, QLocale::ShortFormat));
        s.longMonthNames.append(locale.monthName(month, QLocale::LongFormat));
    }
    return s;
}

RegionalSettings systemRegionalSettings()
{
    return regionalSettings(QLocale::system());
}

/*
 * Converts between QDate and QTime values, day counts and the fixed-width text form. Both
 * directions work on plain characters: append() fills a stack buffer digit by digit, parse()
 * checks length, separators and digits by position. appendDayCount() and dayCountOf() wrap these
 * two with the day-count arithmetic, and both count the time fraction forward from the start of
 * the day, also for negative counts.
 */
#include "DateText.h"

#include "DataPacket.h"
#include "RpcError.h"

#include <cmath>
#include <cstdio>

namespace rpc::datetext {

namespace {

constexpr qint64 kMsPerDay = 86400000;

char* put(char* p, int v, int width)
{
    // Fills from the right, padding with zeros; digits beyond width would be lost, so callers keep
    // v in range.
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + width;
}

bool digits(const char* s, int pos, int n, int* out)
{
    int v = 0;
    for (int i = pos; i < pos + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

void append(QByteArray& out, const QDate& d, const QTime& t)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    const int ms = t.msecsSinceStartOfDay();
    char buf[40];
    char* p = buf;
    if (y >= 0 && y <= 9999) {
        p = put(p, y, 4);
        *p++ = '-';
        p = put(p, m, 2);
        *p++ = '-';
        p = put(p, day, 2);
        // 45296789 ms gives 12, 34, 56 and 789, so T12:34:56.789.
        if (ms != 0) {
            *p++ = 'T';
            p = put(p, ms / 3600000, 2);
            *p++ = ':';
            p = put(p, ms / 60000 % 60, 2);
            *p++ = ':';
            p = put(p, ms / 1000 % 60, 2);
            *p++ = '.';
            p = put(p, ms % 1000, 3);
        }
    } else {
        // Outside four digits: spelled like printf would, and refused by any reader.
        const int n = ms == 0 ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day)
                              : std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, day,
                                              ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        // snprintf returns the length it wanted, which can exceed what it wrote.
        p = buf + qBound(0, n, int(sizeof buf) - 1);
    }
    out.append(buf, p - buf);
}

void appendDayCount(QByteArray& out, double days)
{
    if (!std::isfinite(days)) {
        throw RpcError(InvalidParams, QStringLiteral("Date-time day count is not finite"));
    }
    // floor, not truncation: -1.25 becomes day -2 plus 0.75, that is 18:00.
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * double(kMsPerDay));
    // Rounding can reach a full day: a fraction of 0.9999999999 gives 86400000 ms, which QTime
    // cannot hold, so it becomes the next midnight.
    if (ms >= kMsPerDay) {
        whole += 1;
        ms = 0;
    }
    append(out, classlib::daysToDate(whole), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

void parse(const char* s, qsizetype n, QDate* date, QTime* time, bool* dateOnly)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
    // The length test comes first, so no later index reads beyond s + n.
    bool ok = (n == 10 || n == 19 || n == 23) && digits(s, 0, 4, &y) && s[4] == '-' && digits(s, 5, 2, &mo)
              && s[7] == '-' && digits(s, 8, 2, &d);
    if (ok && n > 10) {
        ok = s[10] == 'T' && digits(s, 11, 2, &h) && s[13] == ':' && digits(s, 14, 2, &mi) && s[16] == ':'
             && digits(s, 17, 2, &se);
        if (ok && n == 23) {
            ok = s[19] == '.' && digits(s, 20, 3, &ms);
        }
    }
    if (ok) {
        *date = QDate(y, mo, d);
        *time = QTime(h, mi, se, ms);
        // Digits alone do not make a date: 2023-02-30 or hour 24 is refused here.
        ok = date->isValid() && time->isValid();
    }
    if (!ok) {
        throw RpcError(InvalidParams,
                       QStringLiteral("Invalid date \"%1\": expected YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.zzz")
                           .arg(QString::fromUtf8(s, n)));
    }
    *dateOnly = n == 10;
}

double dayCountOf(const char* s, qsizetype n)
{
    QDate date;
    QTime time;
    bool dateOnly = false;
    parse(s, n, &date, &time, &dateOnly);
    return classlib::dateToDays(date) + double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
}

} // namespace rpc::datetext

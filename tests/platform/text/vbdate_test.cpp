/*
 * Checks the passage of dates between QDateTime, OLE serials and text. A serial counts days from
 * 1899-12-30, with the time of day as its fraction. parseDate fills a missing year from the day it
 * is given, or from the clock when given none. The clock can be fixed for a test and stays so
 * until it is cleared, so a test that fixes it has to release it.
 */
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"

#include <gtest/gtest.h>

#include "texttest.h"

using namespace text;

namespace {
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
} // namespace

TEST(VbDateTest, OleSerials)
{
    // The fraction counts forward from midnight even below zero: -1.25 is one day before the base
    // date plus a quarter of a day, so 1899-12-29 6:00.
    const struct { double serial; QDateTime dt; } cases[] = {
        {0, at(1899, 12, 30)},
        {1.5, at(1899, 12, 31, 12)},
        {39084.128472222223, at(2007, 1, 2, 3, 5)},
        {-1.25, at(1899, 12, 29, 6)},
        {2958465.999988426, at(9999, 12, 31, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromOleDate(c.serial), c.dt) << c.serial;
        // The tolerance of 1e-9 day is about 0.09 milliseconds.
        EXPECT_NEAR(toOleDate(c.dt), c.serial, 1e-9) << c.serial;
    }
    // Sums of serials land on the intended second, not a millisecond before it.
    EXPECT_EQ(fromOleDate(39084.0 + 0.1), at(2007, 1, 2, 2, 24));
    // 3e6 lies past 2958465, the serial of 9999-12-31, and -7e5 falls before year 1. Both give an
    // invalid QDateTime.
    EXPECT_FALSE(fromOleDate(3e6).isValid());
    EXPECT_FALSE(fromOleDate(-7e5).isValid());
}

TEST(VbDateTest, RecognisesTheFormsTheEntryBarAccepts)
{
    // A fixed day keeps the texts without a year independent of the real date: "1-2" is read in
    // 2024.
    const QDate today(2024, 6, 15);
    // A point in the time separates its parts and is no decimal point: "3.5" is 3:05 and "3.50" is
    // 3:50. A time alone falls on the base day 1899-12-30, and a plain number is taken as a
    // serial, so "2" is 1900-1-1.
    const struct { const char16_t* text; QDateTime dt; } cases[] = {
        {u"2007-1-2 3:05", at(2007, 1, 2, 3, 5)},
        {u"2007-1-2 3.5", at(2007, 1, 2, 3, 5)},
        {u"2007-1-2 3.50", at(2007, 1, 2, 3, 50)},
        {u"2007-1-2 3.05.07", at(2007, 1, 2, 3, 5, 7)},
        {u"1-2 3:05", at(2024, 1, 2, 3, 5)},
        {u"1-2 3.5", at(2024, 1, 2, 3, 5)},
        {u"2007-01-02 03:05:09", at(2007, 1, 2, 3, 5, 9)},
        {u"2007/1/2 23:59:59", at(2007, 1, 2, 23, 59, 59)},
        {u"2007-1-2", at(2007, 1, 2)},
        {u"  2007-1-2 3:05   ", at(2007, 1, 2, 3, 5)},
        {u"2007-1-2   3:05", at(2007, 1, 2, 3, 5)},
        {u"07-1-2", at(2007, 1, 2)},
        {u"98-1-2", at(1998, 1, 2)},
        {u"1-2-2007", at(2007, 1, 2)},
        {u"2007年1月2日", at(2007, 1, 2)},
        {u"2007年1月2日 3:05", at(2007, 1, 2, 3, 5)},
        {u"1月2日", at(2024, 1, 2)},
        {u"3:05", at(1899, 12, 30, 3, 5)},
        {u"3:05:09 PM", at(1899, 12, 30, 15, 5, 9)},
        {u"2007-1-2 12:00 AM", at(2007, 1, 2, 0, 0)},
        {u"2007-1-2 15:05 PM", at(2007, 1, 2, 15, 5)},
        {u"2007-1-2 下午 3:05", at(2007, 1, 2, 15, 5)},
        {u"39084.5", at(2007, 1, 2, 12)},
        {u"2", at(1900, 1, 1)},
        {u"2024-2-29", at(2024, 2, 29)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDate(c.text, today), std::optional<QDateTime>(c.dt))
            << QString::fromUtf16(c.text).toStdString();

    // Date separators may not be mixed, an hour needs its minutes, and 13:05 AM is refused
    // although 15:05 PM is accepted above. 2023-2-29 fails because 2023 is no leap year.
    const char16_t* rejected[] = {
        u"", u"  ", u"明天", u"abc", u"2007-13-2", u"2023-2-29", u"2007-1-2 24:00",
        u"2007-1-2 3:60", u"2007-1-2 3", u"2007-1-2 3:05 x", u"2007-1-2x", u"2007-1/2",
        u"2007--1-2", u"13:05 AM", u"0:05 PM", u"3e6", u"1-2-3-4",
    };
    for (const char16_t* t : rejected)
        EXPECT_FALSE(parseDate(t, today).has_value()) << QString::fromUtf16(t).toStdString();
}

TEST(VbDateTest, CurrentYearComesFromTheClock)
{
    clock::setFixed(at(2031, 3, 4, 5, 6, 7));
    EXPECT_EQ(clock::now(), at(2031, 3, 4, 5, 6, 7));
    // No day is passed here, so the year 2031 has to come from the fixed clock.
    EXPECT_EQ(parseDate(u"1-2 3:05"), std::optional<QDateTime>(at(2031, 1, 2, 3, 5)));
    EXPECT_TRUE(isDate(u"1-2"));
    EXPECT_FALSE(isDate(u"2-30"));
    // The clock must run again before the next check, which compares it with the system's time.
    clock::clearFixed();
    EXPECT_LE(qAbs(clock::now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(VbDateTest, DateTexts)
{
    // The general text leaves out a midnight time, and leaves out the date on the base day
    // 1899-12-30. When both would go, "0:00:00" remains. The plain and ISO texts keep both parts
    // and differ in zero padding.
    const struct { QDateTime dt; const char* general; const char* plain; const char* iso; } cases[] = {
        {at(2007, 1, 2, 3, 5, 9), "2007-1-2 3:05:09", "2007-1-2 3:5:9", "2007-01-02 03:05:09"},
        {at(2007, 11, 12, 13, 45, 0), "2007-11-12 13:45:00", "2007-11-12 13:45:0", "2007-11-12 13:45:00"},
        {at(2007, 1, 2), "2007-1-2", "2007-1-2 0:0:0", "2007-01-02 00:00:00"},
        {at(1899, 12, 30, 3, 5), "3:05:00", "1899-12-30 3:5:0", "1899-12-30 03:05:00"},
        {at(1899, 12, 30), "0:00:00", "1899-12-30 0:0:0", "1899-12-30 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(generalDateText(c.dt), QString::fromLatin1(c.general));
        EXPECT_EQ(plainDateTimeText(c.dt), QString::fromLatin1(c.plain));
        EXPECT_EQ(isoDateTimeText(c.dt), QString::fromLatin1(c.iso));
    }
    // Milliseconds of the clock are dropped, never rounded up into the next second.
    const QDateTime late(QDate(2007, 1, 2), QTime(3, 5, 9, 999));
    EXPECT_EQ(generalDateText(late), u"2007-1-2 3:05:09");
    // The overload that takes a serial gives the same text as the date it stands for.
    EXPECT_EQ(generalDateText(39084.128472222223), u"2007-1-2 3:05:00");
    // What is written is read back as the same time.
    for (const auto& c : cases)
        EXPECT_EQ(parseDate(generalDateText(c.dt), QDate(2000, 1, 1))->time(), c.dt.time());
}

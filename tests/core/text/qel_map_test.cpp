/*
 * Exercises TqelMap, a keyed list whose keys are trimmed and lower-cased and may repeat, and the
 * integer list TQelIntList. Key lookups move a cursor that getIndex reports, that an empty key
 * reads back and that a missed lookup resets to -1. Inserts and deletes keep the cursor on its
 * entry or reset it. A pattern search is set up once with SetFindParam; each FindNext call then
 * moves the cursor to the next match in list order.
 */
#include "core/text/qel_map.h"
#include "tests/core/text/print_qstring.h"

#include <gtest/gtest.h>

namespace
{

// Collects the key of every match in list order by reading the cursor after each successful
// FindNext; the map's cursor is left wherever the finished search puts it.
QStringList findAll(TqelMap &map, const QString &pattern)
{
    QStringList keys;
    map.SetFindParam(pattern);
    while (map.FindNext())
        keys << map.getKeyName(map.getIndex());
    return keys;
}

} // namespace

TEST(QelMap, KeysAreTrimmedLowerCasedAndMayRepeat)
{
    TqelMap map;
    int a = 1;
    int b = 2;
    // Add returns the new entry's position; " K " and "k" end up as the same key, yet the second
    // Add still gets its own entry at 1, and lookups keep finding the first one.
    EXPECT_EQ(map.Add(" K ", "1", &a), 0);
    EXPECT_EQ(map.Add("k", "2", &b), 1);
    EXPECT_EQ(map.getValue("K"), "1");
    EXPECT_EQ(map.getIndex(), 0);
    EXPECT_EQ(map.getPointer("k"), &a);
    EXPECT_EQ(map.GetKeyNameS(), "k,k");

    // setValue changes the first entry; a missing key is appended.
    EXPECT_EQ(map.setValue("k", "x", &b), 0);
    // At this point the map holds two entries, so the missing key is appended at position 2; its
    // empty value is why the read below falls back to "def".
    EXPECT_EQ(map.setItem("obj_dm", &a), 2);
    EXPECT_EQ(map.getValue("OBJ_DM", "def"), "def"); // empty value reads as the default
    QString value = "stale";
    // A missed lookup clears the out value as well as the cursor, so the empty-key read further
    // down needs a fresh hit first.
    EXPECT_EQ(map.getItem("nosuch", value), nullptr);
    EXPECT_EQ(value, "");
    EXPECT_EQ(map.getIndex(), -1);

    // An empty key means the entry under the cursor.
    map.getValue("k");
    EXPECT_EQ(map.getValue(""), "x");
    EXPECT_EQ(map.getValue(1), "2");
    EXPECT_EQ(map.getValue(9, "d"), "d");
    EXPECT_EQ(map.getKeyName(9, "d"), "d");

    // Insert takes positions 0 through getCount; 4 is the count after "first" went in, while
    // count+1 and -1 are refused with -1 and change nothing.
    EXPECT_EQ(map.Insert("first", "f", nullptr, 0), 0);
    EXPECT_EQ(map.Insert("last", "l", nullptr, map.getCount()), 4);
    EXPECT_EQ(map.Insert("bad", "b", nullptr, map.getCount() + 1), -1);
    EXPECT_EQ(map.Insert("bad", "b", nullptr, -1), -1);
    EXPECT_EQ(map.GetKeyNameS(), "first,k,k,obj_dm,last");
    // Lookups still find the first entry after inserts moved everything.
    EXPECT_EQ(map.getValue("k"), "x");
    EXPECT_EQ(map.getIndex(), 1);
}

TEST(QelMap, DeleteClearAndClearValue)
{
    TqelMap map;
    // Clear with a prefix compares it lower-cased against the start of each key, so "x_obj_y",
    // which only contains it, survives, and "obj" is shorter than the prefix.
    for (const char *k : {"obj_dm", "x_obj_y", "obj", "k", "k"})
        map.Add(k, QString(k) + "v");
    map.Clear("OBJ_");
    EXPECT_EQ(map.GetKeyNameS(), "obj,k,k");
    EXPECT_EQ(map.getIndex(), -1);

    map.getValue("k"); // cursor on the first "k"
    // Deleting the entry under the cursor resets the cursor to -1, and the remaining "k" moves up
    // and becomes the one lookups find.
    map.qelDelete("k");
    EXPECT_EQ(map.getIndex(), -1);
    EXPECT_EQ(map.GetKeyNameS(), "obj,k");
    EXPECT_EQ(map.getValue("k"), "kv");
    // An index past the end and an unknown key are ignored, so the count stays at 2.
    map.qelDelete(7);
    map.qelDelete("nosuch");
    EXPECT_EQ(map.getCount(), 2);

    // The cursor keeps pointing at its entry when one before it goes.
    map.getValue("k");
    // The cursor was on position 1; removing position 0 shifts it to 0, so the empty-key read
    // still returns that entry.
    map.qelDelete(0);
    EXPECT_EQ(map.getIndex(), 0);
    EXPECT_EQ(map.getValue(""), "kv");

    // ClearValue empties the values but keeps the entries, so the read falls back to the default
    // while the count stays 1.
    map.ClearValue();
    EXPECT_EQ(map.getValue(0, "empty"), "empty");
    EXPECT_EQ(map.getCount(), 1);
    map.Clear();
    EXPECT_EQ(map.getCount(), 0);
    EXPECT_EQ(map.GetKeyNameS(), "");
}

TEST(QelMap, PatternSearch)
{
    TqelMap map;
    // "ABC" is stored as "abc", so the full-match case finds two entries, the first and the last.
    for (const char *k : {"abc", "xabc", "abcx", "xabcx", "abcabc", "ab", "ABC"})
        map.Add(k, "");
    struct Case {
        const char *pattern;
        QStringList expected;
        TqelMatchType type;
    };
    // An asterisk at the start, end or both picks right, left or fuzzy matching; the pattern with
    // blanks around it is classed as a full match and finds nothing, and a prefix no key has finds
    // nothing either.
    const Case cases[] = {
        {"ABC", {"abc", "abc"}, qelFullMatch},
        {"abc*", {"abc", "abcx", "abcabc", "abc"}, qelLeftMatch},
        {"*abc", {"abc", "xabc", "abcabc", "abc"}, qelRightMatch},
        {"*abc*", {"abc", "xabc", "abcx", "xabcx", "abcabc", "abc"}, qelFuzzyMatch},
        {" *Ab ", {}, qelFullMatch},
        {"zz*", {}, qelLeftMatch},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(findAll(map, c.pattern), c.expected) << c.pattern;
        EXPECT_EQ(map.matchType(), c.type) << c.pattern;
        // Every search is run until FindNext fails, which leaves the cursor at -1.
        EXPECT_EQ(map.getIndex(), -1);
    }

    TqelMap small;
    for (const char *k : {"xaby", "ab", "b"})
        small.Add(k, "");
    // "b" holds only part of "ab", so the fuzzy search skips it.
    EXPECT_EQ(findAll(small, "*ab*"), QStringList({"xaby", "ab"}));
}

TEST(QelIntList, Operations)
{
    TQelIntList list;
    // First on an empty list gives 0 rather than failing.
    EXPECT_EQ(list.First(), 0);
    list.Add(5);
    list.Add(7);
    list.Add(5);
    list.Insert(0, 1);
    // A position past the end appends, which is why Last is 9 and Count is 5.
    list.Insert(99, 9);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.First(), 1);
    EXPECT_EQ(list.Last(), 9);
    EXPECT_EQ(list.IndexOf(5), 1);
    // Remove takes out the first matching value and returns its index; the later 5 then moves to
    // index 2.
    EXPECT_EQ(list.Remove(5), 1);
    EXPECT_EQ(list.IndexOf(5), 2);
    EXPECT_EQ(list[1], 7);
    // Items past the end reads as 0, and removing an absent value returns -1.
    EXPECT_EQ(list.Items(10), 0);
    EXPECT_EQ(list.Remove(42), -1);
}

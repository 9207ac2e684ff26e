#include "core/data/stream_stack.h"

#include <gtest/gtest.h>

namespace
{

QByteArray undo(TkivStreamStack &s)
{
    TMemoryStream out;
    return s.UndoData(out) ? out.Bytes() : QByteArray("<none>");
}

QByteArray redo(TkivStreamStack &s)
{
    TMemoryStream out;
    return s.RedoData(out) ? out.Bytes() : QByteArray("<none>");
}

void push(TkivStreamStack &s, const char *data)
{
    TMemoryStream in{QByteArray(data)};
    in.setPosition(1); // the whole content is taken, not the rest
    ASSERT_TRUE(s.PushData(in));
}

} // namespace

TEST(StreamStack, RotatesPastTheSlotCount)
{
    TkivStreamStack s;
    EXPECT_EQ(s.QelStackSize(), 20);
    s.setQelStackSize(3);
    int pushes = 0, undos = 0;
    s.OnQelPushData = [&](QObject *sender) { pushes += sender == &s; };
    s.OnQelUndoData = [&](QObject *) { ++undos; };
    for (const char *d : {"A", "B", "C", "D", "E"})
        push(s, d);
    EXPECT_EQ(pushes, 5);
    EXPECT_EQ(s.StackCurr(), 2);
    EXPECT_EQ(undo(s), "D");
    EXPECT_EQ(undo(s), "C");
    EXPECT_EQ(undo(s), "<none>");
    EXPECT_EQ(undos, 2);
    EXPECT_EQ(redo(s), "D");
    EXPECT_EQ(redo(s), "E");
    EXPECT_EQ(redo(s), "<none>");
}

TEST(StreamStack, PushAfterUndoKeepsLaterSnapshots)
{
    TkivStreamStack s;
    s.setQelStackSize(4);
    EXPECT_EQ(undo(s), "<none>");
    push(s, "A");
    push(s, "B");
    EXPECT_EQ(undo(s), "A");
    push(s, "C");
    EXPECT_EQ(redo(s), "<none>");

    s.ClearStack();
    for (const char *d : {"A", "B", "C"})
        push(s, d);
    EXPECT_EQ(undo(s), "B");
    EXPECT_EQ(undo(s), "A");
    push(s, "D");
    EXPECT_EQ(redo(s), "C");

    s.setQelStackSize(4); // same size still empties
    EXPECT_EQ(s.StackCurr(), -1);
    EXPECT_EQ(redo(s), "<none>");
    s.setQelStackSize(0);
    TMemoryStream in{QByteArray("x")};
    EXPECT_FALSE(s.PushData(in));
}

TEST(NamedPools, NamesIgnoreCaseAndSortAsText)
{
    TQelStreamPool streams;
    TMemoryStream *dash = streams.GetStreamByName("");
    EXPECT_EQ(streams.GetStreamByName("-"), dash);
    EXPECT_EQ(streams.GetStreamByName("A"), streams.GetStreamByName("a"));
    EXPECT_EQ(streams.QelStreamCount(), 2);

    TMemoryStream src{QByteArray("data")};
    src.setPosition(2);
    streams.SetStreamData("B", src);
    TMemoryStream *b = streams.GetStreamByName("b");
    EXPECT_EQ(b->Bytes(), "data");
    EXPECT_EQ(b->Position(), 0);
    EXPECT_EQ(src.Position(), 0);
    streams.DeleteStream("missing");
    streams.DeleteStream(7);
    streams.DeleteStream("A");
    EXPECT_EQ(streams.QelStreamCount(), 2);

    streams.setQelStreamCount(12);
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << streams.GetStreamName(i);
    EXPECT_EQ(names, (QStringList{"0", "1", "10", "11", "2"}));
    EXPECT_EQ(streams.GetStreamByIndex(12), nullptr);

    TQelListPool lists;
    lists.setQelListCount(3);
    EXPECT_EQ(lists.GetListName(0), "0");
    EXPECT_EQ(lists.GetListName(2), "2");
    EXPECT_EQ(lists.GetListName(5), "");
    int item = 0;
    lists.GetListByName("2")->push_back(&item);
    EXPECT_EQ(lists.GetListByIndex(2)->size(), 1u);
    lists.DeleteList(0);
    EXPECT_EQ(lists.QelListCount(), 2);
    lists.ClearList();
    EXPECT_EQ(lists.QelListCount(), 0);
}

/*
 * Tests TkivXML. A new document is an empty root element. Backslash-separated paths lead from the
 * root, and an empty path means the current node. Writes create missing elements and make the last
 * one current. Reads of a missing path answer empty and keep the current node. A failed load
 * reports an error and resets to an empty root. ANSI encoding writes GBK text.
 */
#include "core/data/kiv_xml.h"

#include <gtest/gtest.h>

TEST(KivXML, NewDocumentAndPathsWithCreateOnWrite)
{
    TkivXML xml;
    EXPECT_EQ(xml.QelXMLString().toStdString(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root/>\n");

    // Writing creates a and b under the root and c under b, then leaves b current, so the later
    // calls with an empty path act on b.
    ASSERT_FALSE(xml.SetNodeValue("c", "1", "a\\b").isNull());
    EXPECT_EQ(xml.QelCurrNode().tagName(), "b");
    EXPECT_EQ(xml.GetNodeValue("c", ""), "1");

    // A missing path on reading answers empty and leaves the current node.
    EXPECT_EQ(xml.GetNodeValue("c", "x\\y"), "");
    EXPECT_EQ(xml.QelCurrNode().tagName(), "b");
    EXPECT_FALSE(xml.HasNode("c", "x"));
    EXPECT_EQ(xml.QelCurrNode().tagName(), "b");

    xml.SetNodeAttr("d", "k", "v", "\\a\\\\b\\"); // empty parts are skipped
    EXPECT_TRUE(xml.HasNodeAtrr("d", "k", "a\\b"));
    EXPECT_EQ(xml.GetNodeAttr("d", "k", ""), "v");
    xml.DelNodeAttr("d", "k", "");
    EXPECT_FALSE(xml.HasNodeAtrr("d", "k", ""));
    // Setting c to 2 and deleting d leaves only the a/b/c chain, which the text below shows
    // indented by four spaces per level.
    xml.SetNodeValue("c", "2", "");
    xml.DelNode("d", "");
    EXPECT_FALSE(xml.HasNode("d", ""));
    EXPECT_EQ(xml.QelXMLString().toStdString(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root>\n    <a>\n        <b>\n            <c>2</c>\n        </b>\n    </a>\n"
              "</root>\n");
    // An empty path given to SetNodePath goes back to the root, unlike the empty path of the value
    // and attribute calls.
    EXPECT_TRUE(xml.SetNodePath("", false));
    EXPECT_EQ(xml.QelCurrNode().tagName(), "root");
}

TEST(KivXML, IndexedChildrenAndLoading)
{
    TkivXML xml;
    QString error;
    ASSERT_TRUE(xml.LoadXML("<doc><Item n='1'/><item n='2'/><ITEM n='3'/></doc>", &error));
    EXPECT_EQ(xml.QelCurrNode().tagName(), "doc");
    EXPECT_EQ(xml.GetNodeAttr(xml.GetXMLNode(QDomElement(), "item", 1), "n"), "2");
    EXPECT_EQ(xml.GetNodeAttr(xml.GetXMLNode(QDomElement(), "item", 2), "n"), "2");
    EXPECT_EQ(xml.GetNodeAttr(xml.GetXMLNode(QDomElement(), "item", 3), "n"), "3");
    // An index past the last matching child gives a null element, and an empty name gives the
    // current node.
    EXPECT_TRUE(xml.GetXMLNode(QDomElement(), "item", 4).isNull());
    EXPECT_EQ(xml.GetXMLNode(QDomElement(), "", 1), xml.QelCurrNode());

    // The open element is never closed, so loading fails, fills error and leaves a fresh root.
    EXPECT_FALSE(xml.LoadXML("<doc><open></doc>", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(xml.QelCurrNode().tagName(), "root");
}

TEST(KivXML, GbkOutput)
{
    TkivXML xml;
    // The encoding is chosen before ClearXML starts a new document with root doc, and it applies
    // to the bytes written afterwards.
    xml.SetEncoding(TXmlEncoding::ANSI);
    xml.ClearXML("doc");
    xml.SetNodeValue(QStringLiteral("姓名"), QStringLiteral("张三"), "");
    const QByteArray bytes = xml.QelXMLBytes();
    EXPECT_EQ(bytes.toStdString(),
              std::string("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<doc>\n"
                          "    <\xd0\xd5\xc3\xfb>\xd5\xc5\xc8\xfd</\xd0\xd5\xc3\xfb>\n"
                          "</doc>\n"));
    TkivXML back;
    // QelXMLString gives decoded text, so a fresh document reads back the same Unicode value.
    ASSERT_TRUE(back.LoadXML(xml.QelXMLString()));
    EXPECT_EQ(back.GetNodeValue(QStringLiteral("姓名"), ""), QStringLiteral("张三"));
}

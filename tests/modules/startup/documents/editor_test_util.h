#pragma once
// What the editor tests share: documents written in a small markup and loaded as the
// editor loads documents, a shown editor, and the user's mouse and key input.
//
// Markup: plain text; "[name:text]" a text field; "{name:text}" a table field (a one-cell
// table with a tag); "<name>" a check box control named name (checked); "\n" a paragraph.

#include "modules/startup/documents/doc_fields.h"
#include "modules/startup/documents/doc_stream.h"
#include "modules/startup/documents/widgets/richview.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

namespace edtest {

inline void buildMarkup(TQelDocument &doc, const QString &markup)
{
    const TDocPartKind body = TDocPartKind::Body;
    QTextCursor c(doc.document(body));
    c.movePosition(QTextCursor::End);
    qsizetype i = 0;
    auto take = [&](QChar end) {
        const qsizetype close = markup.indexOf(end, i);
        const QString inner = markup.mid(i + 1, close - i - 1);
        i = close + 1;
        return std::pair{inner.section(QLatin1Char(':'), 0, 0), inner.section(QLatin1Char(':'), 1)};
    };
    while (i < markup.size()) {
        const QChar ch = markup.at(i);
        if (ch == QLatin1Char('[')) {
            const auto [name, text] = take(QLatin1Char(']'));
            const int marker = doc.addTextStyle(body, MarkerTextStyle(12));
            doc.insertText(c, QStringLiteral("["), marker, name + QStringLiteral("_["));
            if (!text.isEmpty())
                doc.insertText(c, text, 0, name);
            doc.insertText(c, QStringLiteral("]"), marker, name + QStringLiteral("_]"));
        } else if (ch == QLatin1Char('{')) {
            const auto [name, text] = take(QLatin1Char('}'));
            QTextTable *t = doc.insertTable(c, 1, 1);
            TTableInfo info = doc.tableInfo(t);
            info.tag = name;
            doc.setTableInfo(t, info);
            QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
            doc.insertText(cell, text, 0);
            c.setPosition(t->lastPosition() + 1);
        } else if (ch == QLatin1Char('<')) {
            const auto [name, text] = take(QLatin1Char('>'));
            doc.insertControl(c, QStringLiteral("C") + name, QStringLiteral("1"));
        } else if (ch == QLatin1Char('\n')) {
            doc.insertParagraph(c, 0);
            ++i;
        } else {
            const qsizetype next = [&] {
                qsizetype j = i;
                while (j < markup.size() && !QStringLiteral("[{<\n").contains(markup.at(j)))
                    ++j;
                return j;
            }();
            doc.insertText(c, markup.mid(i, next - i), 0);
            i = next;
        }
    }
}

// The markup as a document stream.
inline TMemoryStream markupStream(const QString &markup)
{
    TQelDocument doc;
    buildMarkup(doc, markup);
    TMemoryStream s;
    QelSaveDoc(doc, s);
    s.setPosition(0);
    return s;
}

// An editor set up as a form sets it up, shown offscreen.
class Editor
{
public:
    Editor()
    {
        view.resize(900, 700);
        view.Loaded();
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    bool load(const QString &markup)
    {
        TMemoryStream s = markupStream(markup);
        return view.QelLoadDoc(s);
    }
    // Loads what another editor saves, as a second workstation opens a stored document.
    bool loadSavedFrom(TkivRichview &other)
    {
        TMemoryStream s;
        if (!other.QelSaveDoc(s))
            return false;
        s.setPosition(0);
        return view.QelLoadDoc(s);
    }
    QTextDocument *body() { return view.document().document(TDocPartKind::Body); }
    QString text() { return body()->toPlainText(); }
    // The document position where text first occurs (its start).
    int posOf(const QString &what, int from = 0)
    {
        const QTextCursor c = body()->find(what, from);
        EXPECT_FALSE(c.isNull()) << what.toStdString();
        return c.selectionStart();
    }
    // The viewport point of the caret place at a body position.
    QPoint pointAt(int pos)
    {
        const QTextBlock b = body()->findBlock(pos);
        if (pos < 0 || !b.isValid()) {
            ADD_FAILURE() << "no position " << pos;
            return QPoint();
        }
        const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
        const QRectF br = body()->documentLayout()->blockBoundingRect(b);
        const QRectF r(br.left() + line.cursorToX(pos - b.position()), br.top() + line.y(), 0,
                       line.height());
        return view.toViewport(TDocPartKind::Body, r).center().toPoint();
    }
    // Clicks the caret to a body position, as the user does.
    void clickAt(int pos)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointAt(pos));
        ASSERT_EQ(view.textCursor().position(), pos) << "the click missed its place";
    }
    void clickCell(QTextTable *table)
    {
        const QRectF r = view.document().cellRect(table, 0, 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.toViewport(TDocPartKind::Body, r).center().toPoint());
    }
    QTextTable *table(const QString &tag)
    {
        for (QTextTable *t : view.document().tables(TDocPartKind::Body))
            if (view.document().tableInfo(t).tag == tag)
                return t;
        return nullptr;
    }
    // Types text as key events carrying it.
    void type(const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&view, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&view, &release);
        }
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&view, static_cast<Qt::Key>(k), mods);
    }
    QString fieldText(const QString &name)
    {
        QString t;
        EXPECT_TRUE(view.QelGetFieldText(name, t)) << name.toStdString();
        return t;
    }

    TkivRichview view;
};

}  // namespace edtest

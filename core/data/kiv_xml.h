#pragma once
// TkivXML: one XML document with a current node. Elements are addressed by paths of
// names separated by "\" from below the root element; missing elements can be created
// on the way. The document text comes out in UTF-8 or in the workstation's ANSI code
// page (declared as "GBK"). Main thread only.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

enum class TXmlEncoding { UTF8, ANSI };

class TkivXML : public QObject
{
public:
    explicit TkivXML(QObject *owner = nullptr);
    ~TkivXML() override;

    const QDomDocument &QelXMLDoc() const { return FXMLDoc; }
    QDomElement QelCurrNode() const { return FCurrNode; }
    QString QelRootNodeName() const { return FRootNodeName; }
    void setQelRootNodeName(const QString &name) { FRootNodeName = name; }
    TXmlEncoding Encoding() const { return FEncoding; }
    // Used by later ClearXML calls and by the text forms below.
    void SetEncoding(TXmlEncoding value) { FEncoding = value; }

    // The whole document, indented by 4 blanks.
    QString QelXMLString() const;
    // The same text as bytes in the current encoding (ANSI through the code-page codec).
    QByteArray QelXMLBytes() const;

    // A new document (version "1.0", encoding "utf-8", or "GBK" when the encoding is
    // ANSI) with one root element (RootNodeName, or QelRootNodeName when
    // empty), which becomes the current node.
    void ClearXML(const QString &RootNodeName = QString());
    // Parses XMLStr; on failure the document is left empty (as after ClearXML) and the
    // reason is answered.
    bool LoadXML(const QString &XMLStr, QString *error = nullptr);

    // Walks the path from the root element, adding missing elements when CanCreate is
    // set. False (current node unchanged) when an element is missing and not created.
    bool SetNodePath(const QString &NodePath, bool CanCreate);
    void SetCurrNode(const QDomElement &ANode) { FCurrNode = ANode; }
    // Index 1: first child of exactly that name; n >= 2: the n-th child whose name
    // matches without letter case. A null element when there is none; an empty Name
    // answers ANode (the current node when ANode is null).
    QDomElement GetXMLNode(const QDomElement &ANode, const QString &Name, int Index = 1) const;

    QDomElement AppendNode(const QString &Name, const QString &Value);
    QDomElement AppendNode(QDomElement Node, const QString &Name, const QString &Value);
    QDomElement SetNodeValue(const QString &Name, const QString &Value, const QString &NodePath);
    QDomElement SetNodeValue(QDomElement Node, const QString &Name, const QString &Value);
    QString GetNodeValue(const QString &Name, const QString &NodePath);
    void SetNodeAttr(const QString &Name, const QString &AttrName, const QString &Value,
                     const QString &NodePath);
    void SetNodeAttr(QDomElement Node, const QString &AttrName, const QString &Value);
    QString GetNodeAttr(const QString &Name, const QString &AttrName, const QString &NodePath);
    QString GetNodeAttr(const QDomElement &Node, const QString &AttrName) const;
    void DelNode(const QString &Name, const QString &NodePath);
    void DelNodeAttr(const QString &Name, const QString &AttrName, const QString &NodePath);
    bool HasNode(const QString &Name, const QString &NodePath);
    bool HasNodeAtrr(const QString &Name, const QString &AttrName, const QString &NodePath);

private:
    QDomDocument FXMLDoc;
    QDomElement FCurrNode;
    TXmlEncoding FEncoding = TXmlEncoding::UTF8;
    QString FRootNodeName = QStringLiteral("root");

    // A non-empty path moves the current node first; false when it cannot.
    bool enterPath(const QString &NodePath, bool CanCreate);
    QDomElement child(const QDomElement &parent, const QString &name) const;
    static void setText(QDomElement &node, const QString &value);
};

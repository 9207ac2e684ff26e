#pragma once
// Late binding by name: handlers and classes registered under a text, so that code can
// call a handler or create an object chosen by a configuration row, a style name or a
// browser kind. Names are compared without regard to case.
//
// Module windows keep a registry of their own (framework/module_entry/window_registry.h):
// each module library holds its classes apart from the host's and the other modules', a
// class name has two uses there (a tab window, a lent dialog) made differently, and class
// names are compared exactly, as the window tables store them.

#include "platform/vcl/object.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

class TStringList;

// A class reference: makes a new instance, with an owner when the class takes one.
struct TQelClass {
    QString className;
    std::function<QObject *(QObject *owner)> create;

    explicit operator bool() const { return static_cast<bool>(create); }
};

// The class reference of T. A class whose constructor takes an owner (QObject* or
// QWidget*) is made with the owner given to CreateTClass; any other with no owner.
template <class T> TQelClass QelClassOf(const QString &className = QString())
{
    static_assert(std::is_base_of_v<QObject, T>, "registered classes are QObjects");
    TQelClass c;
    c.className = className;
    c.create = [](QObject *owner) -> QObject * {
        if constexpr (std::is_constructible_v<T, QObject *>) {
            return new T(owner);
        } else if constexpr (std::is_constructible_v<T, class QWidget *>) {
            return new T(qobject_cast<class QWidget *>(owner));
        } else {
            (void)owner;
            return new T();
        }
    };
    return c;
}

struct TMethodItem : public TObject {
    int SeqNo = 0;    // number of names registered before this one
    QString FuncName; // as last registered, in that case
    QString Description;
    std::any Method; // a std::function of the caller's choosing; empty = none
    TQelClass T;
};

class TQelFuncManager : public QObject
{
public:
    explicit TQelFuncManager(QObject *owner = nullptr);
    ~TQelFuncManager() override;

    // Registers or updates the name. The method is any std::function; GetMethod gives it
    // back only to a caller asking for the same type.
    template <class Sig>
    void AddMethod(const QString &funcName, const QString &description, std::function<Sig> method)
    {
        TMethodItem &item = entry(funcName, description);
        if (method)
            item.Method = std::move(method);
        else
            item.Method.reset();
    }
    void AddTClass(const QString &funcName, const QString &description, const TQelClass &cls);

    // False when the name is unknown, carries no method or a method of another type.
    template <class Sig> bool GetMethod(const QString &funcName, std::function<Sig> &method) const
    {
        const TMethodItem *item = find(funcName);
        if (!item || !item->Method.has_value())
            return false;
        const auto *f = std::any_cast<std::function<Sig>>(&item->Method);
        if (!f)
            return false;
        method = *f;
        return true;
    }

    // A new instance of the name's class; nullptr when unknown or without class.
    // The caller owns the instance (as well as the owner, when one was given).
    QObject *CreateTClass(const QString &funcName, QObject *owner = nullptr) const;

    // Name and description at a position of the name order; empty when out of range.
    QString GetFuncName(int index, QString &description) const;
    // Name=description lines, in registration order with isSeqNO, else by name;
    // names without description are left out.
    void GetMethodList(TStringList &list, bool isSeqNO) const;
    QStringList GetMethodList(bool isSeqNO) const;
    int GetMethonCount() const;

    // The manager frees the object when it is destroyed.
    void InsertObject(TObject *object);
    void InsertObject(std::unique_ptr<TObject> object);

    const TMethodItem *find(const QString &funcName) const;

private:
    TMethodItem &entry(const QString &funcName, const QString &description);

    // Names in the order of a case-insensitive string list (CompareText), so iteration
    // is the name order and a name in any letter case finds its entry.
    struct NameLess {
        bool operator()(const QString &a, const QString &b) const
        {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, std::unique_ptr<TMethodItem>, NameLess> m_methods;
    std::vector<std::unique_ptr<TObject>> m_ownedObjects;
};

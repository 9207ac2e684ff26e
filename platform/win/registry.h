#pragma once
// The Windows registry, kept per user in INI files through QSettings: one file per root
// key in <config>/qelhis/registry/. Key paths use "\" (or "/"); keys and value names
// compare without regard to case, as on Windows, and keep the case they were created in.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

namespace qel::win
{

enum class RegRoot { CurrentUser, LocalMachine, ClassesRoot, Users, CurrentConfig };

class TRegistry
{
public:
    explicit TRegistry(RegRoot root = RegRoot::CurrentUser);
    ~TRegistry();

    // Folder of the registry files; empty restores the default. Tests point it elsewhere.
    static void setStorageFolder(const QString &folder);
    static QString storageFolder();

    RegRoot RootKey() const { return m_root; }
    void setRootKey(RegRoot root);

    bool KeyExists(const QString &key) const;
    // Opens the key (creating it with canCreate); false when it does not exist.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    QString CurrentPath() const { return m_current; } // as stored, "/"-separated
    bool DeleteKey(const QString &key);

    bool ValueExists(const QString &name) const;
    // Empty / 0 / false when the value is missing.
    QString ReadString(const QString &name) const;
    int ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;
    bool WriteString(const QString &name, const QString &value);
    bool WriteInteger(const QString &name, int value);
    bool WriteBool(const QString &name, bool value);
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

private:
    QString resolve(const QString &key, bool create) const; // stored path, or empty
    QString valueKey(const QString &name) const;            // stored value key, or empty
    bool write(const QString &name, const QVariant &value);

    RegRoot m_root;
    std::unique_ptr<QSettings> m_settings;
    QString m_current;
    bool m_open = false;
    bool m_readOnly = false;
};

} // namespace qel::win

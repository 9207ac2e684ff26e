#include "core/transport/widgets/picture_loader.h"

#include "platform/vcl/safe_path.h"

#include <QFileInfo>
#include <QStringList>

namespace {

bool loadFile(const QString &programDir, QPixmap &bitmap, const QString &relative)
{
    // Names come from settings and forms: resolved case-insensitively, never outside.
    const QString path = qel::path::ResolveUnder(programDir, relative);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QPixmap p;
    if (!p.load(path))
        return false;
    bitmap = p;
    return true;
}

bool loadResource(QPixmap &bitmap, const QString &name)
{
    QPixmap p;
    if (!p.load(QStringLiteral(":/images/") + name))
        return false;
    bitmap = p;
    return true;
}

}  // namespace

int LoadImageBitmap(QPixmap &bitmap, const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (loadFile(qel::path::ProgramDir(), bitmap, QStringLiteral("Images\\") + name +
                                                      QStringLiteral(".bmp")))
        return 1;
    return loadResource(bitmap, name) ? 2 : 0;
}

int LoadPictureByNameIn(const QString &programDir, QPixmap &bitmap, const QString &name)
{
    if (name.isEmpty())
        return 0;
    for (const char *ext : {".png", ".jpg", ".gif", ".bmp"})
        if (loadFile(programDir, bitmap,
                     QStringLiteral("Images\\") + name + QString::fromLatin1(ext)))
            return 1;
    return loadResource(bitmap, name) ? 2 : 0;
}

int LoadPictureByName(QPixmap &bitmap, const QString &name)
{
    return LoadPictureByNameIn(qel::path::ProgramDir(), bitmap, name);
}

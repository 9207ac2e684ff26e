#pragma once
// Named pictures from the program's "Images" folder, or from the program's built-in
// resources (":/images/<name>") when the folder has none.

#include <QPixmap>
#include <QString>

// 1: "Images/<name>.bmp" in the program folder was loaded; 2: the built-in resource;
// 0: neither.
int LoadImageBitmap(QPixmap &bitmap, const QString &name);
// Tries ".png", ".jpg", ".gif", ".bmp" in the program's "Images" folder (1), then the
// built-in resource (2); 0 when none loads or the name is empty.
int LoadPictureByName(QPixmap &bitmap, const QString &name);
// The same lookups under another folder than the program's (tests, tools).
int LoadPictureByNameIn(const QString &programDir, QPixmap &bitmap, const QString &name);

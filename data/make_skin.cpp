// qelmakeskin: packs a folder of pictures into a skin pack.
//   qelmakeskin <folder> <pack.skin> [--plain] [--color <number>]
#include "controls/skin/skin_data.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    TkivSkinData skin;
    for (int i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--plain")) {
            skin.setCompressFileData(false);
            args.removeAt(i);
        } else if (args[i] == QLatin1String("--color") && i + 1 < args.size()) {
            bool ok = false;
            const int color = args[i + 1].toInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "qelmakeskin: not a colour number: %s\n",
                             qPrintable(args[i + 1]));
                return 2;
            }
            skin.setMainColor(color);
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: qelmakeskin <folder> <pack.skin> [--plain] [--color N]\n");
        return 2;
    }
    if (!skin.MakeSkinData(args[0], args[1])) {
        std::fprintf(stderr, "qelmakeskin: cannot pack %s into %s\n", qPrintable(args[0]),
                     qPrintable(args[1]));
        return 1;
    }
    return 0;
}

#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <cstdio>
#include <limits>

namespace kestsss::platform {
namespace {

// What the narrowest stand-in is measured by: the preview's longest text, a whole path.
constexpr char WidthSample[] = "/usr/share/backgrounds/marble01.bmp";

QFont AtDialogSize(const QString& family) {
    QFont font(family);
    font.setPointSizeF(DialogFontPoints);
    return font;
}

bool Known(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool AddFontFile(const QString& file) {
    const int id = QFontDatabase::addApplicationFont(file);
    // Qt returns -1 for a file it can't load; one that loads counts only if it holds the wanted
    // family.
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(
                          QString::fromLatin1(DialogFontFamilyName), Qt::CaseInsensitive);
}

QString NarrowestSans() {
    QString narrowest;
    qreal least = std::numeric_limits<qreal>::max();
    for (const QString& family : QFontDatabase::families()) {
        if (!family.contains(QLatin1String("Sans"), Qt::CaseInsensitive) ||
            QFontDatabase::isFixedPitch(family)) {
            continue;
        }
        // Each family is measured at the dialog size, so the widths compare like with like.
        const qreal width =
            QFontMetricsF(AtDialogSize(family)).horizontalAdvance(QLatin1String(WidthSample));
        if (width < least) {
            least = width;
            narrowest = family;
        }
    }
    // With no proportional "Sans" family installed, the application's default family stands in.
    return narrowest.isEmpty() ? QFont().family() : narrowest;
}

}  // namespace

DialogFontChoice ChooseDialogFont(const QStringList& files) {
    const QString wanted = QString::fromLatin1(DialogFontFamilyName);
    if (Known(wanted)) {
        return {wanted, true};
    }
    for (const QString& file : files) {
        if (AddFontFile(file)) {
            return {wanted, true};
        }
    }
    return {NarrowestSans(), false};
}

QFont DialogFont() {
    static const DialogFontChoice choice = [] {
        DialogFontChoice chosen = ChooseDialogFont({QString::fromLatin1(WineDialogFontFile)});
        if (!chosen.found) {
            std::fprintf(stderr,
                         "kestsss: the dialog font %s is missing (%s, from fonts-wine); "
                         "using %s instead\n",
                         DialogFontFamilyName, WineDialogFontFile, qPrintable(chosen.family));
        }
        return chosen;
    }();
    return AtDialogSize(choice.family);
}

}  // namespace kestsss::platform

// The old desktop's dialog font, "MS Sans Serif" 8.25 point. Debian's fonts-wine holds a free
// copy with the old metrics, outside fontconfig's path: the program hands it to Qt itself.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace kestsss::platform {

inline constexpr char DialogFontFamilyName[] = "MS Sans Serif";
inline constexpr double DialogFontPoints = 8.25;
// Where fonts-wine puts the font.
inline constexpr char WineDialogFontFile[] = "/usr/share/wine/fonts/ms_sans_serif.ttf";

struct DialogFontChoice {
    QString family;
    bool found;  // false: `family` stands in for a missing "MS Sans Serif"
};

// "MS Sans Serif" when fontconfig knows it or one of `files` holds it (added to the
// application's fonts); otherwise the narrowest sans-serif family installed.
DialogFontChoice ChooseDialogFont(const QStringList& files);

// The dialog font at its size, chosen once from the fonts-wine file; a stand-in is named
// once on standard error.
QFont DialogFont();

}  // namespace kestsss::platform

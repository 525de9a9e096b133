/*
 * Gives the application one style, palette and font, and builds buttons and labels at their
 * designed places. GiveDialogLook first has GiveProgramLook set up the application, then colours
 * the single window. A static flag keeps the application-wide part to one run, which takes effect
 * only once a QApplication exists.
 */
#include "ui/dialog_look.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

#include "ui/dialog_font.h"

namespace kestsss {
namespace {

// The old desktop's system colours, by the role Qt gives each.
struct RoleColour {
    QPalette::ColorRole role;
    QColor colour;
};
const RoleColour OldDesktopColours[] = {
    {QPalette::Window, DialogGrey},
    {QPalette::Button, DialogGrey},
    {QPalette::Base, Qt::white},
    {QPalette::AlternateBase, DialogGrey},
    {QPalette::WindowText, Qt::black},
    {QPalette::ButtonText, Qt::black},
    {QPalette::Text, Qt::black},
    {QPalette::Light, Qt::white},
    {QPalette::Midlight, QColor(223, 223, 223)},
    {QPalette::Mid, QColor(160, 160, 160)},
    {QPalette::Dark, QColor(128, 128, 128)},
    {QPalette::Shadow, Qt::black},
    {QPalette::Highlight, QColor(0, 0, 128)},
    {QPalette::HighlightedText, Qt::white},
    {QPalette::ToolTipBase, QColor(255, 255, 225)},
    {QPalette::ToolTipText, Qt::black},
};
const QColor GreyText(128, 128, 128);

QPalette OldDesktopPalette() {
    QPalette palette;
    for (const RoleColour& entry : OldDesktopColours) {
        palette.setColor(entry.role, entry.colour);
    }
    // This must follow the loop above: setColor without a group writes the role for all groups, so
    // it would turn the disabled grey back to black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, GreyText);
    }
    return palette;
}

// Qt's "Windows" style, whose dialog buttons carry text only, as the old desktop's did.
class PlainButtonsStyle : public QProxyStyle {
  public:
    PlainButtonsStyle() : QProxyStyle(QStringLiteral("Windows")) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 0;
        }
        // Other hints go to the base style, so only the dialog button icons differ.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void GiveProgramLook() {
    static bool given = false;
    // Without a QApplication the flag stays false, so a later call can still do the work.
    if (given || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    given = true;
    // QApplication takes ownership of the style object, so nothing here deletes it.
    QApplication::setStyle(new PlainButtonsStyle);
    QApplication::setPalette(OldDesktopPalette());
    QApplication::setFont(platform::DialogFont());
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
}

void GiveDialogLook(QWidget& window) {
    GiveProgramLook();
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, DialogGrey);
    window.setPalette(colours);
    // Has Qt fill the window with its palette's Window colour before the window's own painting.
    window.setAutoFillBackground(true);
}

QPushButton* MakeButton(const char* caption, const TwipsPlace& place, QWidget* parent) {
    // The caption's bytes are read as Latin-1, not UTF-8. A non-null parent owns the button and
    // deletes it.
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(place.Pixels());
    return button;
}

QLabel* MakeLabel(const char* text, const TwipsPlace& place, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place.Pixels());
    return label;
}

}  // namespace kestsss

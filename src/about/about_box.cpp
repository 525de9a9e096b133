// The About box's handlers.
#include "about/about_box.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <string>

#include "about/about_text.h"
#include "about/system_information.h"
#include "about/unscramble_text.h"
#include "common/window_helpers.h"
#include "settings/settings.h"
#include "ui/child_dialog.h"

namespace kestsss {
namespace {

// Fills the box's labels and handles the ways it can be dismissed. Hiding keeps the object, so
// AboutBoxToShow hands out the same one again, while an accepted close lets Qt delete it and
// empties the QPointer, so the next request builds another. Either way GiveBackControl runs after
// the box is hidden.
struct CellContent {
    const char* caption;
    QString (*value)();
};

// In the order the cells are filled, processor first.
constexpr std::array<CellContent, InformationCellCount> CellContents{{
    {"CPU: ", CpuTypeText},
    {"DOS Version: ", DosVersionText},
    {"Free GDI: ", FreeGdiText},
    {"Free Heap: ", FreeHeapText},
    {"Free System Resources: ", FreeSystemResourcesText},
    {"Free User Resources: ", FreeUserResourcesText},
    {"Math Coprocessor: ", CoprocessorText},
    {"Windows Version: ", WindowsVersionText},
    {"Windows Mode: ", WindowsModeText},
}};

QString AdvertisementAddress() {
    const std::string address = ReadSetting(AdvertisementAddressKey);
    return QString::fromStdString(address.empty() ? DefaultAdvertisementAddress : address);
}

}  // namespace

void AboutBox::PrepareAboutBox() {
    for (std::size_t i = 0; i < CellContents.size(); ++i) {
        // Entry i of the table goes to label i, so the table and the constructor's cell places
        // must keep the same order. The labels must already exist.
        informationCells_[i]->setText(QString::fromLatin1(CellContents[i].caption) +
                                      CellContents[i].value());
    }
    CenterWindow(*this);
    scrambledTextLabel_->setText(
        QString::fromLatin1(UnscrambleText(about_text::ScrambledNote, about_text::NoteKey)));
}

void AboutBox::HideAboutBox() {
    hide();
    GiveBackControl();
}

void AboutBox::ShowAdvertisement() {
    QMessageBox::warning(this, QString::fromLatin1(AdvertisementTitle),
                         QString::fromLatin1(AdvertisementText) + AdvertisementAddress());
}

void AboutBox::reject() {
    // The base version is not called, so Esc sets no dialog result and emits no finished signal.
    HideAboutBox();
}

void AboutBox::closeEvent(QCloseEvent* event) {
    // Discarded afterwards: the next showing makes a fresh box with fresh information.
    hide();
    GiveBackControl();
    // Accepting lets the close go through, and the WA_DeleteOnClose attribute set in the
    // constructor then deletes the box.
    event->accept();
}

void AboutBox::GiveBackControl() {
    ReturnToOwner(setupDialog_);
}

AboutBox& AboutBoxToShow(QPointer<AboutBox>& held, QWidget& setupDialog) {
    if (held.isNull()) {
        held = new AboutBox(setupDialog);
    }
    return *held;
}

}  // namespace kestsss

// The About box: the product line, a short note kept only in scrambled form, and a table of
// nine facts about the machine and the system, gathered once when the box is made.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>

class QLabel;
class QPushButton;

namespace kestsss {

inline constexpr char AdvertisementTitle[] = "Advertisement";
inline constexpr char AdvertisementText[] =
    "Be sure to check out some other programs written by me at ";
// The web address the advertisement ends with, a key of SettingsSection; used when empty.
inline constexpr char AdvertisementAddressKey[] = "Advertisement Address";
inline constexpr char DefaultAdvertisementAddress[] = "https://kestsss.example.org/";

inline constexpr int InformationCellCount = 9;

class AboutBox : public QDialog {
    Q_OBJECT

  public:
    // A top-level window of its own, shown from `setupDialog`, which it enables again and
    // gives the focus when it closes. The button only hides it; the window's close command
    // discards it.
    explicit AboutBox(QWidget& setupDialog);
    ~AboutBox() override;

    // The opening handler: the nine cells, the centring and the unscrambled note.
    void PrepareAboutBox();
    // The button: hidden, kept with what it shows.
    void HideAboutBox();
    // The product line was clicked.
    void ShowAdvertisement();

    // Elements, by their names; the cells in the order processor, DOS version, free GDI,
    // free heap, free system resources, free user resources, coprocessor, Windows version,
    // Windows mode.
    QLabel& ProductLineLabel() { return *productLineLabel_; }
    QLabel& ScrambledTextLabel() { return *scrambledTextLabel_; }
    QLabel& InformationCell(int index) {
        return *informationCells_.at(static_cast<std::size_t>(index));
    }
    QPushButton& ThanksButton() { return *thanksButton_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc does what the button does.
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void GiveBackControl();

    QWidget& setupDialog_;
    QLabel* productLineLabel_;
    QLabel* scrambledTextLabel_;
    std::array<QLabel*, InformationCellCount> informationCells_{};
    QPushButton* thanksButton_;
};

// The About box to show from `setupDialog`: the one `held` still refers to (hidden by its
// button), or a new one, made and held, when there is none or the last was discarded.
AboutBox& AboutBoxToShow(QPointer<AboutBox>& held, QWidget& setupDialog);

}  // namespace kestsss

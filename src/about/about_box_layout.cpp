// The About box's window and elements as designed; its handlers are in about_box.cpp.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <functional>

#include "about/about_box.h"
#include "ui/dialog_look.h"
#include "ui/twips_place.h"

namespace kestsss {
namespace {

// Lays out the box from measurements in twips, 15 to the pixel, converted only when a widget is
// placed or a line is drawn. The constructor creates and places the labels and the button, then
// has PrepareAboutBox fill them, while paintEvent draws the table's lines on the dialog itself at
// every repaint.
constexpr int ClientWidthTwips = 5895;  // 393 x 272 pixels
constexpr int ClientHeightTwips = 4080;
constexpr TwipsPlace ProductLinePlace{240, 120, 5415, 435};
constexpr TwipsPlace ScrambledTextPlace{240, 600, 5415, 855};
constexpr TwipsPlace ThanksButtonPlace{120, 3480, 5655, 495};

// The table: three columns of three rows, each cell 1815 by 495.
constexpr int ColumnLefts[] = {120, 2040, 3960};
// Rows are 480 twips apart but cells are 495 high, so neighbours share one pixel row: the first
// ends at 1920 + 495 = 2415 and the second starts at 2400.
constexpr int RowTops[] = {1920, 2400, 2880};
constexpr int CellWidth = 1815;
constexpr int CellHeight = 495;

struct Line {
    int x1, y1, x2, y2;
};
// The lines belong to the dialog, and child widgets paint after their parent, so a label's text
// lies over a line where they meet.
constexpr Line SeparatorLines[] = {
    {1920, 1920, 1920, 3360},
    {3840, 1920, 3840, 3360},
    {120, 2400, 5760, 2400},
    {120, 2880, 5760, 2880},
};

// The cells fill column by column: processor, DOS version, free GDI down the first.
TwipsPlace CellPlace(int index) {
    // The quotient picks the column and the remainder the row: index 5 gives column 1 and row 2,
    // so the cell starts at 2040, 2880. The index must be from 0 to 8.
    return {ColumnLefts[index / 3], RowTops[index % 3], CellWidth, CellHeight};
}

// A label that reports a click of the left mouse button.
class ClickableLabel : public QLabel {
  public:
    ClickableLabel(const QString& text, QWidget* parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The position is relative to the label, as is rect(), so letting go outside the label
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            clicked_();
        }
    }

  private:
    std::function<void()> clicked_;
};

}  // namespace

// The box has no Qt parent, so the setup dialog does not delete it. It keeps only a reference, so
// that dialog must still exist whenever the box is dismissed.
AboutBox::AboutBox(QWidget& setupDialog)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      setupDialog_(setupDialog),
      productLineLabel_(new ClickableLabel(QStringLiteral("Kest's Screen Saver I"), this,
                                           [this] { ShowAdvertisement(); })),
      scrambledTextLabel_(new QLabel(this)),
      thanksButton_(MakeButton("Thanks For Telling Me!!!", ThanksButtonPlace, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(TwipsToPixels(ClientWidthTwips), TwipsToPixels(ClientHeightTwips));
    GiveDialogLook(*this);

    productLineLabel_->setGeometry(ProductLinePlace.Pixels());
    productLineLabel_->setAlignment(Qt::AlignCenter);
    productLineLabel_->setCursor(Qt::PointingHandCursor);
    QFont productFont = productLineLabel_->font();
    productFont.setBold(true);
    // Scales the size the label already has, so 8 points would become 12.
    productFont.setPointSizeF(productFont.pointSizeF() * 1.5);
    productLineLabel_->setFont(productFont);

    scrambledTextLabel_->setGeometry(ScrambledTextPlace.Pixels());
    scrambledTextLabel_->setAlignment(Qt::AlignCenter);
    scrambledTextLabel_->setWordWrap(true);

    for (int i = 0; i < InformationCellCount; ++i) {
        auto* cell = new QLabel(this);
        cell->setGeometry(CellPlace(i).Pixels());
        cell->setWordWrap(true);
        cell->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        informationCells_[static_cast<std::size_t>(i)] = cell;
    }

    thanksButton_->setDefault(true);
    connect(thanksButton_, &QPushButton::clicked, this, &AboutBox::HideAboutBox);
    thanksButton_->setFocus();

    // Comes last because it writes to the note label and all nine cells, whose pointers are null
    // until the loop above has run, and centres the window, which needs its final size.
    PrepareAboutBox();
}

AboutBox::~AboutBox() = default;

void AboutBox::paintEvent(QPaintEvent* event) {
    // The base class paints first, so the lines are drawn over whatever it puts there.
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    for (const Line& line : SeparatorLines) {
        painter.drawLine(TwipsToPixels(line.x1), TwipsToPixels(line.y1), TwipsToPixels(line.x2),
                         TwipsToPixels(line.y2));
    }
}

}  // namespace kestsss

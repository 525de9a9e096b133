/*
 * Turns bar-separated filter strings into Qt name filters and runs modal choosers for files and
 * colours. ShowOpen converts its filter through QtNameFilters before the dialog runs, while
 * ShowColor needs no conversion. Both build their dialog on the stack, so no choice or directory
 * is kept here between calls.
 */
#include "setup/setup_file_dialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QRegularExpression>

namespace kestsss {

QStringList QtNameFilters(const QString& filter) {
    // Anchored at the end: "Icon (*.ICO)" becomes "Icon", and the patterns appended below are not
    // shown twice.
    static const QRegularExpression ownPatternList(QStringLiteral("\\s*\\([^()]*\\)$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // A last description without patterns is dropped, and an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(ownPatternList);
        const QString patterns = parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' '));
        // Both values go in with one arg call, so a "%2" inside a description stays as typed.
        filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

std::optional<QString> SetupFileDialog::ShowOpen(QWidget& owner, const QString& title,
                                                 const QString& filter) {
    QFileDialog dialog(&owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The stored names are the old desktop's, which knew no letter case: Face.Bmp is a
    // *.BMP file.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = QtNameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

std::optional<QColor> SetupFileDialog::ShowColor(QWidget& owner, const QString& title,
                                                 const QColor& initial) {
    QColorDialog dialog(initial, &owner);
    dialog.setWindowTitle(title);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedColor();
}

}  // namespace kestsss

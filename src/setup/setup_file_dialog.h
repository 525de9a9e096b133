// The file-open and colour dialogs of setup: Qt's own dialogs (the same on every desktop),
// opened modally over the setup dialog.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace kestsss {

class SetupFileDialog {
  public:
    // The file-open dialog with `title`, showing the files `filter` names (the desktop's
    // form: description and patterns in pairs, separated by vertical bars), the first pair
    // first. The chosen file's full name, or nothing when the user cancelled.
    std::optional<QString> ShowOpen(QWidget& owner, const QString& title, const QString& filter);

    // The colour dialog with `title` and `initial` preselected; the chosen colour, or nothing
    // when the user cancelled.
    std::optional<QColor> ShowColor(QWidget& owner, const QString& title, const QColor& initial);
};

// A filter of the desktop's form as Qt's name filters: "Description (*.A *.B)", one per pair.
// A description that already ends in its own pattern list in parentheses loses that list.
QStringList QtNameFilters(const QString& filter);

}  // namespace kestsss

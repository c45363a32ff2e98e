#include "gui/widgets/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>

namespace qel {

// The title as window managers commonly draw it (bold, about 11 pt, or the
// desktop's title font if larger), and room beside it for the frame's buttons
// and menu.
int titleBarWidth(const QString& title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (font.pointSizeF() < 11)
        font.setPointSizeF(11);
    font.setBold(true);
    constexpr int frameButtons = 4 * 32;
    constexpr int margins = 2 * 16;
    return QFontMetrics(font).horizontalAdvance(title) + frameButtons + margins;
}

namespace {

// A message box sizes itself to its text; a short text would leave a long
// title cut short in the title bar. The box's layout decides its width, so
// an empty item as wide as the title needs goes into it.
void widenToTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = titleBarWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

BoxAnswer QtDialogs::message(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                             const QString& text)
{
    QMessageBox box(parent);
    switch (icon) {
    case BoxIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(title);
    box.setText(text);
    if (buttons != BoxButtons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == BoxButtons::YesNoDefaultNo ? QMessageBox::No : QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    widenToTitle(box);
    const int result = box.exec();
    if (buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    return result == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
}

QString toDialogFilter(const QString& barFilter)
{
    const QStringList parts = barFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i);
        const QString patterns = QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        filters << (description.contains(QLatin1Char('(')) ? description
                                                           : QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty() || path.isEmpty())
        return path;
    const QFileInfo info(path);
    if (!info.suffix().isEmpty() || info.fileName().endsWith(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + extension;
}

namespace {

// A name the dialog cannot stand for a file: empty, a folder, or still a
// wildcard pattern.
bool isInvalidName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() || name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

FileAnswer runFileDialog(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Existence is the command's to judge, so that it can give its own message.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(toDialogFilter(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {FileAnswer::Cancelled, {}};
    const QStringList files = dialog.selectedFiles();
    const QString path = files.isEmpty() ? QString() : files.first();
    if (isInvalidName(path))
        return {FileAnswer::InvalidName, path};
    return {FileAnswer::Chosen, withDefaultExtension(path, request.defaultExtension)};
}

}  // namespace

FileAnswer QtDialogs::saveFile(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

FileAnswer QtDialogs::openFile(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

}  // namespace qel

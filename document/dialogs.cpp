#include "document/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

// --- file dialogs --------------------------------------------------------------

std::deque<std::optional<QString>> &TFileDialog::queuedAnswers()
{
    static std::deque<std::optional<QString>> answers;
    return answers;
}

QStringList TFileDialog::nameFilters() const
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))
                   + QLatin1Char(')');
    return out;
}

QString TFileDialog::withDefaultExtension(const QString &path) const
{
    if (path.isEmpty() || DefaultExt.isEmpty())
        return path;
    const QFileInfo info(path);
    if (!info.fileName().contains(QLatin1Char('.')))
        return path + QLatin1Char('.') + DefaultExt;
    return path;
}

bool TFileDialog::Execute(QWidget *parent)
{
    std::optional<QString> chosen;
    auto &queue = queuedAnswers();
    if (!queue.empty()) {
        chosen = queue.front();
        queue.pop_front();
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // The named file need not exist on opening; saving replaces without asking.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setSizeGripEnabled(true);
        const QStringList filters = nameFilters();
        dialog.setNameFilters(filters);
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FilterIndex - 1]);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().constFirst();
        FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = withDefaultExtension(*chosen);
    return true;
}

// --- font dialog ---------------------------------------------------------------

std::deque<std::optional<QFont>> &TFontDialog::queuedAnswers()
{
    static std::deque<std::optional<QFont>> answers;
    return answers;
}

bool TFontDialog::Execute(QWidget *parent)
{
    auto &queue = queuedAnswers();
    if (!queue.empty()) {
        const std::optional<QFont> answer = queue.front();
        queue.pop_front();
        if (!answer)
            return false;
        Font = *answer;
        return true;
    }
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, Font, parent);
    if (ok)
        Font = chosen;
    return ok;
}

// --- printer set-up --------------------------------------------------------------

TPrinterSetupDialog::TPrinterSetupDialog() = default;

TPrinterSetupDialog::~TPrinterSetupDialog() = default;

QPrinter &TPrinterSetupDialog::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

std::deque<std::optional<std::function<void(QPrinter &)>>> &TPrinterSetupDialog::queuedAnswers()
{
    static std::deque<std::optional<std::function<void(QPrinter &)>>> answers;
    return answers;
}

bool TPrinterSetupDialog::Execute(QWidget *parent)
{
    auto &queue = queuedAnswers();
    if (!queue.empty()) {
        const auto answer = queue.front();
        queue.pop_front();
        if (!answer)
            return false;
        (*answer)(printer());
        return true;
    }
    QPrintDialog dialog(&printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}

// --- message boxes -------------------------------------------------------------------

namespace messages {

std::deque<bool> &queuedConfirmations()
{
    static std::deque<bool> answers;
    return answers;
}

std::vector<Shown> &shownBoxes()
{
    static std::vector<Shown> shown;
    return shown;
}

bool &answerAutomatically()
{
    static bool automatic = false;
    return automatic;
}

bool confirm(QWidget *parent, const QString &text, const QString &caption)
{
    shownBoxes().push_back({text, caption, QMessageBox::NoIcon});
    auto &queue = queuedConfirmations();
    if (!queue.empty()) {
        const bool ok = queue.front();
        queue.pop_front();
        return ok;
    }
    if (answerAutomatically())
        return false;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void inform(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    shownBoxes().push_back({text, caption, icon});
    if (answerAutomatically())
        return;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace messages
